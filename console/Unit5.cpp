#include "Unit5.h"

#include <QFont>
#include <QLocale>
#include <QResizeEvent>
#include <algorithm>
#include <limits>

#include "DeploymentDefaults.h"
#include "LogLine.h"
#include "PasswordStarStyle.h"

namespace {

// The six kept properties, in the order they are written.
std::vector<PropertiesStore::Property> KeptProperties() {
  using Kind = PropertiesStore::Kind;
  return {
      {QStringLiteral("LabeledEdit1"), QStringLiteral("Text"), Kind::kText},
      {QStringLiteral("LabeledEdit2"), QStringLiteral("Text"), Kind::kText},
      {QStringLiteral("LabeledEdit3"), QStringLiteral("Text"), Kind::kText},
      {QStringLiteral("LabeledEdit4"), QStringLiteral("Text"), Kind::kSecretText},
      {QStringLiteral("RadioGroup1"), QStringLiteral("ItemIndex"), Kind::kWholeNumber},
      {QStringLiteral("SpinEdit1"), QStringLiteral("Value"), Kind::kWholeNumber},
  };
}

QMargins InnerMargins(const QWidget* box, const QWidget* child) {
  const QRect g = child->geometry();
  return QMargins(g.left(), g.top(), box->width() - g.right() - 1, box->height() - g.bottom() - 1);
}

void FillBox(QWidget* box, const QRect& rect, QWidget* child, const QMargins& inner) {
  box->setGeometry(rect);
  const QRect inside = QRect(QPoint(0, 0), rect.size()).marginsRemoved(inner);
  child->setGeometry(inside.isValid() ? inside : QRect(inner.left(), inner.top(), 0, 0));
}

// Where Tahoma is missing, its nearest metric match: the labels' widths in
// the definition are Tahoma's text widths, which DejaVu Sans Condensed
// meets within a pixel. Glyphs it lacks (the Chinese captions) still come
// from the system's fallback fonts.
void SubstituteTahoma() {
  QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans Condensed"),
                                                        QStringLiteral("DejaVu Sans")});
}

}  // namespace

TForm5::TForm5(ConsoleEnvironment environment, QWidget* parent)
    : QWidget(parent),
      environment_(std::move(environment)),
      protector_(environment_.config.UserDir()),
      cxPropertiesStore1_(environment_.settings_file, KeptProperties(), &protector_) {
  SubstituteTahoma();
  setupUi(this);
  // The spin edit has no bounds; the definition cannot spell INT_MIN.
  SpinEdit1->setMinimum(std::numeric_limits<int>::min());

  // Made after the controls so that it outlives them (children go in order).
  auto* star_style = new PasswordStarStyle();
  star_style->setParent(this);
  LabeledEdit4->setStyle(star_style);

  data_box_ = {GroupBox1, grdData, InnerMargins(GroupBox1, grdData)};
  log_box_ = {GroupBox2, mmoLog, InnerMargins(GroupBox2, mmoLog)};

  connect(BitBtn1, &QPushButton::clicked, this, &TForm5::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TForm5::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TForm5::BitBtn3Click);
  connect(BitBtn4, &QPushButton::clicked, this, &TForm5::BitBtn4Click);
  connect(BitBtn5, &QPushButton::clicked, this, &TForm5::BitBtn5Click);

  ApplyDeploymentDefaults();
  RestoreSettings();
}

TForm5::~TForm5() {
  try {
    SaveSettings();
  } catch (const std::exception& e) {
    qWarning("Settings not saved, the previous file is kept: %s", e.what());
  }
}

void TForm5::Log(const QString& aMessage) {
  mmoLog->appendPlainText(FormatLogLine(environment_.clock->Now(), QLocale::system(), aMessage));
}

bool TForm5::Process() { return true; }

void TForm5::BitBtn1Click() {}
void TForm5::BitBtn2Click() {}
void TForm5::BitBtn3Click() {}
void TForm5::BitBtn4Click() {}
void TForm5::BitBtn5Click() {}
void TForm5::Timer1Timer() {}

void TForm5::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  KeepBoxesAnchored();
}

void TForm5::KeepBoxesAnchored() {
  // The data box holds the bottom edge at full width; the log box holds
  // the right edge above it. Both keep their designed thickness.
  const QSize client = size();
  const int data_height = std::min(data_box_.box->height(), client.height());
  const int data_top = client.height() - data_height;
  FillBox(data_box_.box, QRect(0, data_top, client.width(), data_height), data_box_.child,
          data_box_.inner);
  const int log_width = std::min(log_box_.box->width(), client.width());
  FillBox(log_box_.box, QRect(client.width() - log_width, 0, log_width, data_top), log_box_.child,
          log_box_.inner);
}

void TForm5::ApplyDeploymentDefaults() {
  const DeploymentDefaults defaults = DeploymentDefaults::Load(environment_.config);
  LabeledEdit1->setText(defaults.host_name.value_or(QString()));
  if (defaults.port) LabeledEdit2->setText(*defaults.port);
  LabeledEdit3->setText(defaults.user_name.value_or(QString()));
  LabeledEdit4->setText(defaults.password.value_or(QString()));
}

void TForm5::RestoreSettings() {
  const auto values = cxPropertiesStore1_.Restore();
  auto text = [&](size_t i, QLineEdit* edit) {
    if (const auto& v = values[i]; v && std::holds_alternative<QString>(*v)) {
      edit->setText(std::get<QString>(*v));
    }
  };
  auto number = [&](size_t i) -> std::optional<int> {
    if (const auto& v = values[i]; v && std::holds_alternative<int>(*v)) return std::get<int>(*v);
    return std::nullopt;
  };
  text(0, LabeledEdit1);
  text(1, LabeledEdit2);
  text(2, LabeledEdit3);
  text(3, LabeledEdit4);
  if (const auto index = number(4)) RadioGroup1->SetItemIndex(*index);
  if (const auto value = number(5)) SpinEdit1->setValue(*value);
}

void TForm5::SaveSettings() {
  cxPropertiesStore1_.Save({LabeledEdit1->text(), LabeledEdit2->text(), LabeledEdit3->text(),
                            LabeledEdit4->text(), RadioGroup1->ItemIndex(), SpinEdit1->value()});
}
