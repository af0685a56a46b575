/*
 * Treats the group box's direct radio-button children as an indexed list, looking them up afresh
 * on each call.
 */
#include "RadioGroup.h"

#include <QRadioButton>
#include <algorithm>

TRadioGroup::TRadioGroup(QWidget* parent) : QGroupBox(parent) {}

QList<QRadioButton*> TRadioGroup::Items() const {
  return findChildren<QRadioButton*>(Qt::FindDirectChildrenOnly);
}

int TRadioGroup::ItemCount() const { return static_cast<int>(Items().size()); }

int TRadioGroup::ItemIndex() const {
  const QList<QRadioButton*> items = Items();
  for (qsizetype i = 0; i < items.size(); ++i) {
    if (items[i]->isChecked()) return static_cast<int>(i);
  }
  // No checked button, including an empty box, gives -1.
  return -1;
}

void TRadioGroup::SetItemIndex(int index) {
  const QList<QRadioButton*> items = Items();
  // With 3 items, 7 becomes 2 and -4 becomes -1; with no items every index becomes -1.
  index = std::clamp(index, -1, static_cast<int>(items.size()) - 1);
  if (index >= 0) {
    items[index]->setChecked(true);
    return;
  }
  // Auto-exclusive buttons refuse to be unchecked one by one.
  for (QRadioButton* item : items) {
    // Lifting auto-exclusivity lets each button be unchecked; it is restored right after.
    item->setAutoExclusive(false);
    item->setChecked(false);
    item->setAutoExclusive(true);
  }
}
