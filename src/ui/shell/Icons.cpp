#include "ui/shell/Icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

namespace tessera::ui {

namespace {

void draw(QPainter& p, IconKind kind, const QColor& colour, qreal s)
{
    QPen pen(colour, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF ring(s * 0.1, s * 0.1, s * 0.8, s * 0.8);
    switch (kind) {
    case IconKind::Information:
        p.drawEllipse(ring);
        p.drawLine(QPointF(s * 0.5, s * 0.44), QPointF(s * 0.5, s * 0.72));
        p.setBrush(colour);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(s * 0.5, s * 0.3), s * 0.06, s * 0.06);
        break;
    case IconKind::Options: {
        // A cog: a ring with eight teeth around a hub.
        const QPointF c(s * 0.5, s * 0.5);
        for (int i = 0; i < 8; ++i) {
            const qreal a = qDegreesToRadians(i * 45.0);
            p.drawLine(c + QPointF(std::cos(a), std::sin(a)) * s * 0.28,
                       c + QPointF(std::cos(a), std::sin(a)) * s * 0.42);
        }
        p.drawEllipse(c, s * 0.27, s * 0.27);
        p.drawEllipse(c, s * 0.1, s * 0.1);
        break;
    }
    case IconKind::Close:
        p.drawEllipse(ring);
        p.drawLine(QPointF(s * 0.35, s * 0.35), QPointF(s * 0.65, s * 0.65));
        p.drawLine(QPointF(s * 0.65, s * 0.35), QPointF(s * 0.35, s * 0.65));
        break;
    case IconKind::Scan:
        p.drawEllipse(QPointF(s * 0.42, s * 0.42), s * 0.26, s * 0.26);
        p.drawLine(QPointF(s * 0.61, s * 0.61), QPointF(s * 0.86, s * 0.86));
        // a small wave inside the lens: decoded traffic
        QPainterPath wave;
        wave.moveTo(s * 0.27, s * 0.44);
        wave.cubicTo(s * 0.33, s * 0.30, s * 0.39, s * 0.58, s * 0.45, s * 0.44);
        wave.cubicTo(s * 0.50, s * 0.32, s * 0.54, s * 0.52, s * 0.58, s * 0.42);
        pen.setWidthF(s * 0.05);
        p.setPen(pen);
        p.drawPath(wave);
        break;
    }
}

}  // namespace

QIcon drawn_icon(IconKind kind, const QColor& colour)
{
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        draw(p, kind, colour, size);
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace tessera::ui
