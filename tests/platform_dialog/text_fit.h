#pragma once
// Whether every control's text fits its box on the Qt host, measured with the widgets'
// own metrics: the font each widget has, the room its style gives its text. Every control
// of the dialog is looked at, whatever the template holds, so controls added later are
// checked too. Used by the Qt tests of the host and of each screen.

#include <QAbstractButton>
#include <QComboBox>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOption>
#include <QTableWidget>
#include <string>
#include <vector>

#include "platform/qt/qt_host.h"

namespace textfit {

inline QString withoutMnemonics(const QString& text) {
  QString out;
  for (qsizetype i = 0; i < text.size(); ++i) {
    if (text[i] == QLatin1Char('&') && i + 1 < text.size()) ++i;
    out += text[i];
  }
  return out;
}

// One line per control whose text is wider than its box (or a list whose columns need
// sideways scrolling, or cut their headings or cells); empty when everything fits.
inline std::vector<std::string> overflows(platform::QtHost& host, const platform::Dialog& dialog) {
  std::vector<std::string> found;
  for (int i = 0; i < dialog.controlCount(); ++i) {
    const platform::ControlState& c = dialog.controlAt(i);
    QWidget* w = host.controlWidgetAt(dialog, i);
    if (!w) continue;
    const QFontMetrics fm(w->font());
    int room = -1, need = 0;
    QString text;
    if (auto* label = qobject_cast<QLabel*>(w)) {
      text = label->text();
      room = label->contentsRect().width();
      if (label->wordWrap()) {
        const QRect r = fm.boundingRect(QRect(0, 0, room, 1 << 20), Qt::TextWordWrap, text);
        need = r.height() > label->contentsRect().height() ? room + 1 : r.width();
      } else {
        need = fm.horizontalAdvance(text);
      }
    } else if (auto* button = qobject_cast<QPushButton*>(w)) {
      QStyleOptionButton opt;
      opt.initFrom(button);
      opt.rect = button->rect();
      text = withoutMnemonics(button->text());
      room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button).width();
      need = fm.horizontalAdvance(text);
    } else if (auto* box = qobject_cast<QAbstractButton*>(w)) {  // check box, radio button
      QStyleOptionButton opt;
      opt.initFrom(box);
      opt.rect = box->rect();
      opt.text = box->text();
      const bool radio = box->inherits("QRadioButton");
      text = withoutMnemonics(box->text());
      room = box->style()
                 ->subElementRect(radio ? QStyle::SE_RadioButtonContents : QStyle::SE_CheckBoxContents, &opt, box)
                 .width();
      need = fm.horizontalAdvance(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(w)) {
      QStyleOptionComboBox opt;
      opt.initFrom(combo);
      opt.rect = combo->rect();
      opt.editable = combo->isEditable();
      text = combo->currentText();
      room = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo).width();
      need = fm.horizontalAdvance(text);
    } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
      text = edit->text();
      room = edit->contentsRect().width();
      need = fm.horizontalAdvance(text);
    } else if (auto* table = qobject_cast<QTableWidget*>(w)) {
      int total = 0;
      const QFontMetrics tm(table->font());
      for (int col = 0; col < table->columnCount(); ++col) {
        total += table->columnWidth(col);
        int widest = 0;
        if (QTableWidgetItem* h = table->horizontalHeaderItem(col))
          if (!table->horizontalHeader()->isHidden()) widest = tm.horizontalAdvance(h->text());
        for (int row = 0; row < table->rowCount(); ++row)
          if (QTableWidgetItem* item = table->item(row, col)) widest = std::max(widest, tm.horizontalAdvance(item->text()));
        if (widest > table->columnWidth(col))
          found.push_back("control " + std::to_string(c.id) + " column " + std::to_string(col) + " cuts its text");
      }
      if (table->columnCount() > 0 && total > table->viewport()->width())
        found.push_back("control " + std::to_string(c.id) + " needs " + std::to_string(total) + " px in " +
                        std::to_string(table->viewport()->width()));
      continue;
    }
    if (room >= 0 && !text.isEmpty() && need > room)
      found.push_back("control " + std::to_string(c.id) + " \"" + text.toStdString() + "\": " + std::to_string(need) +
                      " px in " + std::to_string(room) + " (font " + std::to_string(QFontInfo(w->font()).pixelSize()) +
                      " px)");
  }
  return found;
}

}  // namespace textfit
