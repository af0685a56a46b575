#pragma once

#include <QAbstractTableModel>

#include "datapacket/ClientDataSet.h"

// Shows a TClientDataSet in a table view, reading its rows in place: no
// row is copied into the model. Cells are editable; an edit goes to the
// dataset as text and stays local.
//
// The dataset may change while its controls are disabled without telling
// anyone (a run closes it, then lets waiting events through). The model
// therefore keeps the shape it last announced and shows empty cells where
// the dataset no longer has them, until the reset that EnableControls sends.
class DataSetModel final : public QAbstractTableModel, private TDataSetObserver {
  Q_OBJECT

 public:
  // The dataset is not owned and must outlive the model.
  explicit DataSetModel(TClientDataSet& dataset, QObject* parent = nullptr);
  ~DataSetModel() override;

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation,
                      int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  // False, with the dataset unchanged, when the text does not suit the field.
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

  // Why the last refused edit was refused; empty after a successful one.
  const QString& LastEditError() const { return last_edit_error_; }

 private:
  void DataSetAboutToReset() override;
  void DataSetReset() override;
  void RecordChanged(size_t row) override;
  void RecordsAboutToBeInserted(size_t first, size_t count) override;
  void RecordsInserted(size_t first, size_t count) override;
  void RecordsAboutToBeRemoved(size_t first, size_t count) override;
  void RecordsRemoved(size_t first, size_t count) override;

  bool Readable(const QModelIndex& index) const;
  void TakeShape();

  TClientDataSet& dataset_;
  int rows_ = 0;
  int columns_ = 0;
  QStringList headers_;
  bool resetting_ = false;
  QString last_edit_error_;
};
