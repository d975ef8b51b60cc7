#pragma once

#include <QLabel>
#include <string>

#include "shell/ModelCatalogue.h"

namespace tessera::ui {

struct AppState;

// The brand name of a model: its window title up to the first " - ".
QString brand_name(ModelType model);

// A small drawn logo: the brand name on a rounded badge, `height` device-
// independent pixels tall, sharp at the widget's scale factor.
QPixmap brand_logo(ModelType model, int height, qreal device_pixel_ratio);

// The maker's web-address link (models 1..15: opens the home page) or, for
// partner editions, the partner logo (does nothing when clicked).
class WebAddressLabel final : public QLabel {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebAddressLabel)

public:
    WebAddressLabel(AppState& state, int logo_height, QWidget* parent = nullptr);
};

}  // namespace tessera::ui
