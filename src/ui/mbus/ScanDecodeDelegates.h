#pragma once

// How the Scan & Decode window draws its device list and its wireless grid.
// Internal to the window.

#include <QPainter>
#include <QStyle>
#include <QStyledItemDelegate>

namespace tessera::ui::scan_window {

// Device list lines: "[NOT FOUND]" lines in red, the text before "[" in a
// first column; every other line in blue.
class DeviceLineDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        const QString text = opt.text;
        opt.text.clear();
        opt.widget->style()->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
        const QRect r = opt.rect.adjusted(4, 0, -4, 0);
        painter->save();
        const qsizetype bracket = text.indexOf(QLatin1Char('['));
        if (text.contains(QStringLiteral("[NOT FOUND]")) && bracket >= 0) {
            painter->setPen(QColor(0xC0, 0x00, 0x00));
            painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, text.left(bracket).trimmed());
            painter->drawText(r.adjusted(70, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, text.mid(bracket));
        } else {
            painter->setPen(QColor(0x00, 0x00, 0xC0));
            painter->drawText(r, Qt::AlignVCenter | Qt::AlignLeft, text);
        }
        painter->restore();
    }
};

// Wireless grid rows keep their colour (clear or encrypted) when selected: the
// selection shows as a frame around the row's cells instead of a fill.
class KeepColourDelegate final : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt = option;
        const bool selected = opt.state & QStyle::State_Selected;
        opt.state &= ~QStyle::State_Selected;
        QStyledItemDelegate::paint(painter, opt, index);
        if (!selected)
            return;
        painter->save();
        QPen pen(option.palette.color(QPalette::Highlight));
        pen.setWidth(2);
        painter->setPen(pen);
        const QRect r = option.rect;
        painter->drawLine(r.topLeft() + QPoint(0, 1), r.topRight() + QPoint(0, 1));
        painter->drawLine(r.bottomLeft(), r.bottomRight());
        if (index.column() == 0)
            painter->drawLine(r.topLeft() + QPoint(1, 0), r.bottomLeft() + QPoint(1, 0));
        if (index.column() == index.model()->columnCount(index.parent()) - 1)
            painter->drawLine(r.topRight(), r.bottomRight());
        painter->restore();
    }
};

} // namespace tessera::ui::scan_window
