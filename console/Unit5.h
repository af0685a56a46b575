#pragma once

#include <QString>
#include <QWidget>
#include <filesystem>
#include <memory>

#include "Clock.h"
#include "ConfigPaths.h"
#include "DataSetModel.h"
#include "PasswordProtection.h"
#include "PlanTimer.h"
#include "PropertiesStore.h"
#include "RunServices.h"
#include "datapacket/ClientDataSet.h"
#include "dbx/SqlConnection.h"
#include "ui_Unit5.h"

// What the console window needs of the machine. The defaults are the real
// ones; tests fix the clock and point the files into a scratch folder.
struct ConsoleEnvironment {
  std::shared_ptr<const Clock> clock = std::make_shared<SystemClock>();
  // Relative: resolved against the current directory when read and saved.
  std::filesystem::path settings_file = "Tarnwick.ini";
  ConfigPaths config = ConfigPaths::FromEnvironment();
  std::shared_ptr<TickSource> ticks = std::make_shared<SystemTickSource>();
  std::shared_ptr<LetterSource> letters = std::make_shared<SystemLetterSource>();
};

// The console window, the program's only window. Its controls come from
// Unit5.ui and are public members under their definition names
// (LabeledEdit1..4, BitBtn1..5, RadioGroup1, SpinEdit1, mmoLog, grdData, ...).
//
// On creation the fields start from the deployment defaults, then the
// settings store restores the kept values from the settings file; on
// destruction the store writes them back (a failed save is reported on
// stderr and loses nothing of the old file). GUI thread only.
class TForm5 : public QWidget, public Ui::TForm5 {
  Q_OBJECT

 public:
  explicit TForm5(ConsoleEnvironment environment = {}, QWidget* parent = nullptr);
  ~TForm5() override;

  // Appends "<short date> <long time> <aMessage>" as the new last line of
  // mmoLog. Raises nothing.
  void Log(const QString& aMessage);

  // Runs the chosen test plan once and logs its time; true when the run
  // succeeded. Raises only when no proxy can be made (no open connection).
  bool Process();

  // The window's non-visual components.
  TSQLConnection SQLConnection1;
  TClientDataSet cdsMain;
  DataSetModel dsMain{cdsMain};
  PlanTimer Timer1;

 public slots:
  void BitBtn1Click();  // Start
  void BitBtn2Click();  // Stop
  void BitBtn3Click();  // Conn
  void BitBtn4Click();  // disConn
  void BitBtn5Click();  // Test
  void Timer1Timer();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct AnchoredBox {
    QWidget* box;
    QWidget* child;
    QMargins inner;  // the child's distance from each edge of its box
  };

  void DefineConnection();
  int SpinEditValue() const;
  void ApplyDeploymentDefaults();
  void RestoreSettings();
  void SaveSettings();
  void KeepBoxesAnchored();

  ConsoleEnvironment environment_;
  PasswordProtector protector_;
  PropertiesStore cxPropertiesStore1_;
  AnchoredBox data_box_{};
  AnchoredBox log_box_{};
};
