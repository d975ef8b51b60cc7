#pragma once

// A page of fields and the record it shows, listed once: each widget with the
// record's field it holds. show() puts a record into the widgets in the order
// listed (so a widget whose change re-lays the page can come first), read()
// takes the record back as the widgets hold it.

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "ui/common/Text.h"

namespace tessera::ui {

// A list's chosen index, 0 when nothing is chosen.
inline int index_of(const QComboBox* combo)
{
    return std::max(combo->currentIndex(), 0);
}

// Chooses `index`, or nothing when the list has no such item.
inline void set_index(QComboBox* combo, int index)
{
    combo->setCurrentIndex(index >= 0 && index < combo->count() ? index : -1);
}

inline std::string text_of(const QLineEdit* edit)
{
    return edit->text().toStdString();
}

template <class Record>
class PageFields {
public:
    using Show = std::function<void(const Record&)>;
    using Read = std::function<void(Record&)>;

    // A field the page shows in its own way.
    void add(Show show, Read read)
    {
        show_.push_back(std::move(show));
        read_.push_back(std::move(read));
    }
    void text(QLineEdit* edit, std::string Record::*field)
    {
        add([edit, field](const Record& r) { edit->setText(qtext(r.*field)); },
            [edit, field](Record& r) { r.*field = text_of(edit); });
    }
    void tick(QCheckBox* box, bool Record::*field)
    {
        add([box, field](const Record& r) { box->setChecked(r.*field); },
            [box, field](Record& r) { r.*field = box->isChecked(); });
    }
    template <class Index>
    void index(QComboBox* combo, Index Record::*field)
    {
        add([combo, field](const Record& r) { set_index(combo, r.*field); },
            [combo, field](Record& r) { r.*field = static_cast<Index>(index_of(combo)); });
    }

    void show(const Record& record) const
    {
        for (const Show& s : show_)
            s(record);
    }
    Record read() const
    {
        Record record;
        for (const Read& r : read_)
            r(record);
        return record;
    }

private:
    std::vector<Show> show_;
    std::vector<Read> read_;
};

}  // namespace tessera::ui
