#include "Unit5.h"

#include <QCoreApplication>
#include <QFont>
#include <QHeaderView>
#include <QLocale>
#include <QResizeEvent>
#include <algorithm>
#include <limits>

#include "DeploymentDefaults.h"
#include "LogLine.h"
#include "PasswordStarStyle.h"
#include "dbx/Errors.h"
#include "server_methods/ProxyClassUnt.h"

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

QString FromStd(const std::string& text) { return QString::fromStdString(text); }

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
  connect(&Timer1, &PlanTimer::Tick, this, &TForm5::Timer1Timer);

  // A hundred thousand rows must scroll smoothly: fixed row heights spare
  // the view from measuring rows it never shows.
  grdData->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  grdData->verticalHeader()->setDefaultSectionSize(grdData->fontMetrics().height() + 4);
  grdData->setModel(&dsMain);

  ApplyDeploymentDefaults();
  DefineConnection();
  RestoreSettings();
}

TForm5::~TForm5() {
  grdData->setModel(nullptr);
  try {
    SaveSettings();
  } catch (const std::exception& e) {
    qWarning("Settings not saved, the previous file is kept: %s", e.what());
  }
}

void TForm5::Log(const QString& aMessage) {
  mmoLog->appendPlainText(FormatLogLine(environment_.clock->Now(), QLocale::system(), aMessage));
}

bool TForm5::Process() {
  const uint32_t start = environment_.ticks->TickCount();
  bool result = true;
  const bool time_consuming_plan = RadioGroup1->ItemIndex() == 0;
  {
    // Outside the guarded block: with no open connection this raises and
    // the run ends unlogged, for the application's error handler.
    TDBXConnection* connection = SQLConnection1.DBXConnection();
    const uint64_t session = SQLConnection1.SessionHandle();
    TClientRuleClient proxy(connection);
    try {
      cdsMain.DisableControls();
      cdsMain.Close();
      QCoreApplication::processEvents();
      // A click handled just now may have closed or replaced the
      // connection the proxy stands on; it must not be used then.
      if (SQLConnection1.DBXConnection() != connection ||
          SQLConnection1.SessionHandle() != session) {
        throw Exception("the connection was closed during the run");
      }
      const DataPacket packet = time_consuming_plan
                                    ? proxy.GetAll()
                                    : proxy.GetByNamePhoneMoveTelNameABC(
                                          std::string(1, environment_.letters->DrawLetter()));
      cdsMain.SetData(packet);
      cdsMain.Open();
      cdsMain.EnableControls();
    } catch (...) {
      result = false;
      cdsMain.EnableControls();
      Log(QStringLiteral("----发生异常,暂停测试----"));
    }
  }
  const uint32_t elapsed = ElapsedTicks(start, environment_.ticks->TickCount());
  Log(QStringLiteral("方案耗时") + QString::number(elapsed) + QStringLiteral("ms"));
  return result;
}

void TForm5::BitBtn1Click() {
  Timer1.SetEnabled(true);
  Timer1.SetInterval(SpinEditValue());
  Log(QStringLiteral("开始方案"));
}

void TForm5::BitBtn2Click() {
  Timer1.SetEnabled(false);
  Log(QStringLiteral("方案停止"));
}

void TForm5::BitBtn3Click() {
  SQLConnection1.SetConnected(false);
  TStringList& params = SQLConnection1.Params();
  params.SetValues("HostName", LabeledEdit1->text().toStdString());
  params.SetValues("port", LabeledEdit2->text().toStdString());
  params.SetValues("User_Name", LabeledEdit3->text().toStdString());
  params.SetValues("Password", LabeledEdit4->text().toStdString());
  try {
    SQLConnection1.SetConnected(true);
    Log(QStringLiteral("连接成功"));
  } catch (const Exception& e) {
    Log(QStringLiteral("连接失败") + FromStd(e.Message()));
  }
}

void TForm5::BitBtn4Click() {
  try {
    SQLConnection1.SetConnected(false);
    Log(QStringLiteral("断开"));
  } catch (const Exception& e) {
    Log(QStringLiteral("断开失败") + FromStd(e.Message()));
  }
}

void TForm5::BitBtn5Click() { Process(); }

void TForm5::Timer1Timer() {
  Timer1.SetEnabled(false);
  if (Process()) Timer1.SetEnabled(true);
}

int TForm5::SpinEditValue() const {
  // Text that is not a whole number counts as 0.
  bool ok = false;
  const int value = SpinEdit1->cleanText().toInt(&ok);
  return ok ? value : 0;
}

void TForm5::DefineConnection() {
  SQLConnection1.SetConnectionName("DataSnapCONNECTION");
  SQLConnection1.SetDriverName("DataSnap");
  SQLConnection1.SetLoginPrompt(false);
  // The host entry starts at the deployment's server address.
  const std::string host =
      LabeledEdit1->text().isEmpty() ? "127.0.0.1" : LabeledEdit1->text().toStdString();
  TStringList& params = SQLConnection1.Params();
  params.Clear();
  params.Add("DriverUnit=Data.DBXDataSnap");
  params.Add("CommunicationProtocol=tcp/ip");
  params.Add("DatasnapContext=datasnap/");
  params.Add(
      "DriverAssemblyLoader=Tarnwick.Data.TDBXClientDriverLoader,Tarnwick.Data.DbxClientDriver,"
      "Version=22.0.0.0,Culture=neutral");
  params.Add("DriverName=DataSnap");
  params.Add("HostName=" + host);
  params.Add("port=777");
  params.Add("Filters={}");
}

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
