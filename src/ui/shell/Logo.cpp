#include "ui/shell/Logo.h"

#include <QPainter>
#include <QPainterPath>
#include <QRegularExpression>

#include "shell/VersionCheck.h"
#include "ui/common/AppState.h"

namespace tessera::ui {

QString brand_name(ModelType model)
{
    const std::string_view title = model_title(model);
    const std::size_t dash = title.find(" - ");
    const std::string_view brand = title.substr(0, dash);
    return QString::fromUtf8(brand.data(), static_cast<qsizetype>(brand.size()));
}

QPixmap brand_logo(ModelType model, int height, qreal device_pixel_ratio)
{
    const QString name = brand_name(model).toUpper();
    QFont font;
    font.setBold(true);
    font.setPixelSize(std::max(8, height * 11 / 20));
    font.setLetterSpacing(QFont::PercentageSpacing, 112);
    const QFontMetrics metrics(font);
    const qreal tile = height / 5.0;
    const qreal mark_x = height * 0.3;               // clear of the rounded corner
    const qreal text_x = mark_x + tile * 1.7;
    const int width = static_cast<int>(text_x + metrics.horizontalAdvance(name) + height * 0.35);

    QPixmap pixmap(QSize(width, height) * device_pixel_ratio);
    pixmap.setDevicePixelRatio(device_pixel_ratio);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const bool partner = is_partner_edition(model);
    const QColor base = partner ? QColor(0x8a, 0x1c, 0x3b) : QColor(0x1f, 0x4e, 0x79);
    QLinearGradient gradient(0, 0, 0, height);
    gradient.setColorAt(0, base.lighter(130));
    gradient.setColorAt(1, base);
    QPainterPath badge;
    badge.addRoundedRect(QRectF(0.5, 0.5, width - 1.0, height - 1.0), height / 4.0, height / 4.0);
    p.fillPath(badge, gradient);
    // A small mark at the left: three stacked tiles.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(255, 255, 255, 200));
    for (int i = 0; i < 3; ++i)
        p.drawRect(QRectF(mark_x, tile * (1.05 + i * 1.0), tile * 0.9, tile * 0.8));
    p.setPen(Qt::white);
    p.setFont(font);
    p.drawText(QRectF(text_x, 0, width - text_x, height), Qt::AlignVCenter | Qt::AlignLeft, name);
    return pixmap;
}

WebAddressLabel::WebAddressLabel(AppState& state, int logo_height, QWidget* parent) : QLabel(parent)
{
    const ModelType model = state.model;
    if (is_partner_edition(model)) {
        setObjectName(QStringLiteral("I_Logo"));
        setPixmap(brand_logo(model, logo_height, devicePixelRatioF()));
        return;
    }
    setObjectName(QStringLiteral("LL_Web"));
    const std::string url = home_page_url(model);
    QString shown = QString::fromUtf8(kMakerWebHost.data(), static_cast<qsizetype>(kMakerWebHost.size()));
    shown.remove(QRegularExpression(QStringLiteral("^[a-z]+://")));
    setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(QString::fromStdString(url).toHtmlEscaped(), shown));
    setTextFormat(Qt::RichText);
    setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(this, &QLabel::linkActivated, this, [&state](const QString& link) {
        open_web_address(state, link.toStdString());
    });
}

}  // namespace tessera::ui
