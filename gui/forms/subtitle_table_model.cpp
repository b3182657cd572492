#include "gui/forms/subtitle_table_model.h"

namespace rendsy::forms {

namespace {

// More than a table line can show: a view lays out and elides what it is given at every repaint, so a text of
// one long line would cost that line's length each time.
constexpr size_t kShownLength = 300;

}  // namespace

QString SubtitleTableModel::shownText(std::u16string_view text) {
  const bool cut = text.size() > kShownLength;
  if (cut) {
    text = text.substr(0, kShownLength);
    // Never half a surrogate pair.
    if (text.back() >= 0xD800 && text.back() <= 0xDBFF) text.remove_suffix(1);
  }
  // One table line shows the text's lines joined by a visible break mark.
  QString shown =
      QString::fromStdU16String(std::u16string(text)).replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
  shown.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
  if (cut) shown += QChar(0x2026);
  return shown;
}

int SubtitleTableModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int SubtitleTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : ColumnCount; }

QVariant SubtitleTableModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= static_cast<int>(rows_.size())) return {};
  const core::SubtitleRow& row = rows_[static_cast<size_t>(index.row())];
  if (role == Qt::TextAlignmentRole && index.column() == Lines)
    return QVariant::fromValue(Qt::Alignment(Qt::AlignRight | Qt::AlignVCenter));
  if (role != Qt::DisplayRole) return {};
  switch (index.column()) {
    case Num:
      return QString::number(row.number);
    case Show:
      return QString::fromStdString(row.show);
    case Hide:
      return QString::fromStdString(row.hide);
    case Duration:
      return QString::fromStdString(row.duration);
    case Text:
      return shownText(row.text);
    case Lines:
      return QString::number(row.lines);
    default:
      return {};
  }
}

QVariant SubtitleTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
  static const char* const kCaptions[ColumnCount] = {"Num", "Show", "Hide", "Duration", "Text", "Lines"};
  return section >= 0 && section < ColumnCount ? QString::fromLatin1(kCaptions[section]) : QVariant();
}

void SubtitleTableModel::setRows(std::vector<core::SubtitleRow> rows) {
  beginResetModel();
  rows_ = std::move(rows);
  endResetModel();
}

void SubtitleTableModel::setRowText(int row, std::u16string text, int32_t lines) {
  if (row < 0 || row >= static_cast<int>(rows_.size())) return;
  rows_[static_cast<size_t>(row)].text = std::move(text);
  rows_[static_cast<size_t>(row)].lines = lines;
  emit dataChanged(index(row, Text), index(row, Lines));
}

int SubtitleTableModel::rowOfNumber(int32_t number) const {
  for (size_t i = 0; i < rows_.size(); ++i)
    if (rows_[i].number == number) return static_cast<int>(i);
  return -1;
}

}  // namespace rendsy::forms
