/*
 * Adapts a TClientDataSet to Qt views by reading each cell from the dataset on request and by
 * observing it, turning its notifications into Qt's reset, insert, remove and dataChanged signals.
 * rows_, columns_ and headers_ hold the shape last announced to views: TakeShape refreshes them
 * only when the model is built or reset, and the insert and remove callbacks move rows_ by count.
 * Readable also checks each index against the live dataset, so a cell the dataset no longer holds
 * reads as empty. resetting_ ensures a reset that begins in DataSetAboutToReset is not begun a
 * second time in DataSetReset.
 */
#include "console/DataSetModel.h"

#include <limits>

DataSetModel::DataSetModel(TClientDataSet& dataset, QObject* parent)
    : QAbstractTableModel(parent), dataset_(dataset) {
  // The shape is taken before the model registers, so views start from the dataset's current
  // state.
  TakeShape();
  dataset_.AddObserver(this);
}

// Unregistering keeps the dataset from calling into a destroyed model.
DataSetModel::~DataSetModel() { dataset_.RemoveObserver(this); }

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DataSetModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : columns_;
}

bool DataSetModel::Readable(const QModelIndex& index) const {
  return index.isValid() && dataset_.Active() &&
         static_cast<size_t>(index.row()) < dataset_.RecordCount() &&
         static_cast<size_t>(index.column()) < dataset_.FieldCount();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  if ((role != Qt::DisplayRole && role != Qt::EditRole) || !Readable(index)) return {};
  const auto row = static_cast<size_t>(index.row());
  const auto field = static_cast<size_t>(index.column());
  // A null cell is an empty string when edited, so the editor opens blank, and an invalid QVariant
  // when displayed, which shows an empty cell.
  if (dataset_.IsNull(row, field)) return role == Qt::EditRole ? QVariant(QString()) : QVariant();
  return QString::fromStdString(dataset_.DisplayText(row, field));
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole || section < 0) return {};
  // Vertical headers number rows from 1.
  if (orientation == Qt::Vertical) return section < rows_ ? QVariant(section + 1) : QVariant();
  return section < headers_.size() ? QVariant(headers_[section]) : QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsSelectable | Qt::ItemIsEnabled | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Edits are refused while the dataset's controls are disabled.
  if (role != Qt::EditRole || !Readable(index) || dataset_.ControlsDisabled()) return false;
  try {
    dataset_.SetFieldText(static_cast<size_t>(index.row()), static_cast<size_t>(index.column()),
                          value.toString().toStdString());
  } catch (const std::exception& e) {
    // The exception text is kept for LastEditError.
    last_edit_error_ = QString::fromUtf8(e.what());
    return false;
  }
  last_edit_error_.clear();
  return true;
}

void DataSetModel::TakeShape() {
  headers_.clear();
  if (!dataset_.Active()) {
    rows_ = columns_ = 0;
    return;
  }
  // Qt counts rows in int, so a larger RecordCount is clamped to the int maximum.
  constexpr size_t kMaxRows = std::numeric_limits<int>::max();
  rows_ = static_cast<int>(std::min(dataset_.RecordCount(), kMaxRows));
  columns_ = static_cast<int>(dataset_.FieldCount());
  for (const FieldDef& field : dataset_.Fields()) headers_ << QString::fromStdString(field.name);
}

void DataSetModel::DataSetAboutToReset() {
  // A second announcement before DataSetReset must not begin another reset.
  if (resetting_) return;
  resetting_ = true;
  beginResetModel();
}

void DataSetModel::DataSetReset() {
  // EnableControls announces a reset only afterwards.
  if (!resetting_) beginResetModel();
  TakeShape();
  resetting_ = false;
  endResetModel();
}

void DataSetModel::RecordChanged(size_t row) {
  // Rows beyond the announced shape are ignored, and with zero columns index(r, -1) would be
  // invalid.
  if (row >= static_cast<size_t>(rows_) || columns_ == 0) return;
  const int r = static_cast<int>(row);
  emit dataChanged(index(r, 0), index(r, columns_ - 1));
}

void DataSetModel::RecordsAboutToBeInserted(size_t first, size_t count) {
  // The last row is inclusive: first 3 with count 2 announces rows 3 and 4.
  beginInsertRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
}

void DataSetModel::RecordsInserted(size_t, size_t count) {
  rows_ += static_cast<int>(count);
  endInsertRows();
}

void DataSetModel::RecordsAboutToBeRemoved(size_t first, size_t count) {
  beginRemoveRows({}, static_cast<int>(first), static_cast<int>(first + count - 1));
}

void DataSetModel::RecordsRemoved(size_t, size_t count) {
  rows_ -= static_cast<int>(count);
  endRemoveRows();
}
