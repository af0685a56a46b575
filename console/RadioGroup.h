#pragma once

#include <QGroupBox>

class QRadioButton;

// A titled box of radio buttons chosen by index. The items are the box's
// direct QRadioButton children in the order they were made (the window
// definition's order); index -1 means none is selected.
class TRadioGroup : public QGroupBox {
  Q_OBJECT

 public:
  explicit TRadioGroup(QWidget* parent = nullptr);

  int ItemIndex() const;
  // Values past either end are clamped to -1 or the last item.
  void SetItemIndex(int index);
  int ItemCount() const;

 private:
  QList<QRadioButton*> Items() const;
};
