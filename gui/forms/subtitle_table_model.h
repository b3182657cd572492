#pragma once
// The subtitle table: one row per subtitle with the columns Num, Show, Hide, Duration, Text and Lines, read-only
// in the view; rows change only through setRows and setRowText.

#include "gui/core/subtitle_files.h"

#include <QAbstractTableModel>

#include <vector>

namespace rendsy::forms {

class SubtitleTableModel : public QAbstractTableModel {
  Q_OBJECT
 public:
  enum Column { Num, Show, Hide, Duration, Text, Lines, ColumnCount };

  using QAbstractTableModel::QAbstractTableModel;

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  const std::vector<core::SubtitleRow>& rows() const { return rows_; }
  void setRows(std::vector<core::SubtitleRow> rows);
  // A new text for one row (lines separated by CR LF) and its line count.
  void setRowText(int row, std::u16string text, int32_t lines);

  // The index of the row with this number, or -1.
  int rowOfNumber(int32_t number) const;

  // What the Text column shows of a text: its start, its lines joined by " | ", and "…" when it goes on.
  static QString shownText(std::u16string_view text);

 private:
  std::vector<core::SubtitleRow> rows_;
};

}  // namespace rendsy::forms
