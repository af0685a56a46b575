// Lookup and record-maintenance tables (migrations 100-199).
//
//   Hairmass(ID, Name, SortOrder)             reference list
//   Anaphylaxis(ID, Name, SortOrder)          reference list
//   ClientAnaphylaxis(ClientID, AnaphylaxisID, Note)
//   Cabinets(ID, ShopID, Name, ClientID, State)   State '0' free, '1' held
//                                                  by ClientID, '2' out of use
//   ClientStateLog(AutoID, ClientID, ShopID, OldState, NewState, Prefix,
//                  ChangeLog, ChangeTime)
//   ClientDataUpload(ID, ClientID, Title, FilePath, UploadTime)
//   ClientChangeLog(AutoID, ClientID, FieldName, OldValue, NewValue,
//                   Operator, ChangeTime)
//   CardManager(ID, CardID, ClientID, CardType, IssueDate, State)
//   LocalData(SetID, RowKey, Content, SavedAt)    Content: JSON object
//   VClients: Clients with ShopName and StateName, cancelled clients left out
#include "app_server/storage/Migrations.h"

namespace tarnwick::server {

std::vector<Migration> MaintenanceMigrations() {
  return {
      {100,
       "reference lists, client anaphylaxis, cabinets, client logs, uploads, cards, local data",
       R"sql(
CREATE TABLE Hairmass (
  ID        VARCHAR(20) PRIMARY KEY NOT NULL,
  Name      VARCHAR(40) NOT NULL,
  SortOrder INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE Anaphylaxis (
  ID        VARCHAR(20) PRIMARY KEY NOT NULL,
  Name      VARCHAR(40) NOT NULL,
  SortOrder INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE ClientAnaphylaxis (
  ClientID      VARCHAR(20) NOT NULL REFERENCES Clients(ID),
  AnaphylaxisID VARCHAR(20) NOT NULL REFERENCES Anaphylaxis(ID),
  Note          VARCHAR(200),
  PRIMARY KEY (ClientID, AnaphylaxisID)
);
CREATE TABLE Cabinets (
  ID       VARCHAR(20) PRIMARY KEY NOT NULL,
  ShopID   VARCHAR(20) NOT NULL REFERENCES Shops(ID),
  Name     VARCHAR(40) NOT NULL,
  ClientID VARCHAR(20) REFERENCES Clients(ID),
  State    VARCHAR(1) NOT NULL DEFAULT '0' CHECK (State IN ('0', '1', '2')),
  CHECK ((State = '1') = (ClientID IS NOT NULL))
);
CREATE INDEX Cabinets_ShopID ON Cabinets(ShopID, ID);
CREATE INDEX Cabinets_ClientID ON Cabinets(ClientID);
CREATE TABLE ClientStateLog (
  AutoID     INTEGER PRIMARY KEY AUTOINCREMENT,
  ClientID   VARCHAR(20) NOT NULL,
  ShopID     VARCHAR(20) NOT NULL,
  OldState   VARCHAR(1) NOT NULL,
  NewState   VARCHAR(1) NOT NULL,
  Prefix     VARCHAR(20) NOT NULL DEFAULT '',
  ChangeLog  VARCHAR(400) NOT NULL DEFAULT '',
  ChangeTime DATETIME NOT NULL
);
CREATE INDEX ClientStateLog_Time ON ClientStateLog(ChangeTime);
CREATE INDEX ClientStateLog_Client ON ClientStateLog(ClientID, ChangeTime);
CREATE TABLE ClientDataUpload (
  ID         VARCHAR(40) PRIMARY KEY NOT NULL,
  ClientID   VARCHAR(20) NOT NULL REFERENCES Clients(ID),
  Title      VARCHAR(100),
  FilePath   VARCHAR(260),
  UploadTime DATETIME
);
CREATE INDEX ClientDataUpload_Client ON ClientDataUpload(ClientID);
CREATE TABLE ClientChangeLog (
  AutoID     INTEGER PRIMARY KEY AUTOINCREMENT,
  ClientID   VARCHAR(20) NOT NULL,
  FieldName  VARCHAR(40),
  OldValue   VARCHAR(200),
  NewValue   VARCHAR(200),
  Operator   VARCHAR(40),
  ChangeTime DATETIME NOT NULL DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX ClientChangeLog_Client ON ClientChangeLog(ClientID, ChangeTime);
CREATE TABLE CardManager (
  ID        VARCHAR(40) PRIMARY KEY NOT NULL,
  CardID    VARCHAR(32) NOT NULL,
  ClientID  VARCHAR(20) NOT NULL REFERENCES Clients(ID),
  CardType  VARCHAR(20),
  IssueDate DATE,
  State     VARCHAR(1) NOT NULL DEFAULT '0' CHECK (State IN ('0', '1', '2'))
);
CREATE INDEX CardManager_Client ON CardManager(ClientID);
CREATE TABLE LocalData (
  SetID   VARCHAR(64) NOT NULL,
  RowKey  VARCHAR(64) NOT NULL,
  Content TEXT NOT NULL,
  SavedAt DATETIME NOT NULL,
  PRIMARY KEY (SetID, RowKey)
);
CREATE VIEW VClients AS
  SELECT c.ID, c.Name, c.NameABC, c.Phone, c.MoveTel, c.ShopID, s.Name AS ShopName,
         c.CardType, c.InternalCardID, c.State,
         CASE c.State WHEN '0' THEN '正常' WHEN '1' THEN '冻结' WHEN '2' THEN '挂失'
                      ELSE '注销' END AS StateName,
         c.PhotoPath, c.SMSFee, c.Birthday, c.LunarBirthday, c.Gender, c.CreateDate
  FROM Clients c JOIN Shops s ON s.ID = c.ShopID
  WHERE c.State <> '3';
)sql"},
  };
}

}  // namespace tarnwick::server
