/*
 * Returns migrations 201 to 205 as SQL text: commemoration days, time cards, stored value, points
 * with their ledger, and rebate percentages by card type and shop. Every table with a ClientID
 * references Clients(ID) ON DELETE CASCADE, while the shop references declare no delete action.
 */
#include "app_server/storage/CardsSchema.h"

#include "app_server/storage/Migrations.h"

namespace tarnwick::server {

// MemberAmount and Integral take ClientID as primary key, so each client has at most one balance
// row and one points row. kRecomputePointsSql relies on that key for its ON CONFLICT upsert.
// IntegralLog has no such key and keeps one row per change.
std::vector<Migration> CardsMigrations() {
  // CHECKs hold the ranges: RemindDays 0 to 366 with default 3, non-negative TotalTimes, UsedTimes
  // and FrozenAmount, State '0' or '1', and each rebate 0 to 100 with default 100. The
  // datetime('now', 'localtime') defaults sit in parentheses because SQLite takes an expression
  // default only in that form.
  return {
      {201, "commemoration days",
       R"sql(
CREATE TABLE Commemorations (
  AutoID     INTEGER PRIMARY KEY,
  ClientID   VARCHAR(20) NOT NULL REFERENCES Clients(ID) ON DELETE CASCADE,
  Name       VARCHAR(40) NOT NULL,
  Date       DATE NOT NULL,
  RemindDays INTEGER NOT NULL DEFAULT 3 CHECK (RemindDays BETWEEN 0 AND 366),
  Notes      VARCHAR(200)
);
CREATE INDEX Commemorations_Client ON Commemorations(ClientID, Date);
CREATE INDEX Commemorations_Date ON Commemorations(Date);
)sql"},
      {202, "time cards",
       R"sql(
CREATE TABLE MemberByTime (
  ID         VARCHAR(20) PRIMARY KEY NOT NULL,
  ClientID   VARCHAR(20) NOT NULL REFERENCES Clients(ID) ON DELETE CASCADE,
  ShopID     VARCHAR(20) NOT NULL REFERENCES Shops(ID),
  CardType   VARCHAR(40) NOT NULL,
  TotalTimes INTEGER NOT NULL CHECK (TotalTimes >= 0),
  UsedTimes  INTEGER NOT NULL DEFAULT 0 CHECK (UsedTimes >= 0),
  StartDate  DATE NOT NULL,
  EndDate    DATE NOT NULL,
  CheckOutID VARCHAR(20),
  Price      CURRENCY NOT NULL DEFAULT 0,
  State      VARCHAR(1) NOT NULL DEFAULT '0' CHECK (State IN ('0', '1'))
);
CREATE INDEX MemberByTime_Client ON MemberByTime(ClientID);
CREATE INDEX MemberByTime_CheckOut ON MemberByTime(CheckOutID);
CREATE INDEX MemberByTime_Shop ON MemberByTime(ShopID, ID);
CREATE INDEX MemberByTime_EndDate ON MemberByTime(EndDate);
)sql"},
      {203, "stored value",
       R"sql(
CREATE TABLE MemberAmount (
  ClientID     VARCHAR(20) PRIMARY KEY NOT NULL REFERENCES Clients(ID) ON DELETE CASCADE,
  ShopID       VARCHAR(20) NOT NULL REFERENCES Shops(ID),
  Amount       CURRENCY NOT NULL DEFAULT 0,
  FrozenAmount CURRENCY NOT NULL DEFAULT 0 CHECK (FrozenAmount >= 0),
  UpdateTime   DATETIME NOT NULL DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX MemberAmount_Shop ON MemberAmount(ShopID, ClientID);
)sql"},
      {204, "points and their ledger",
       R"sql(
CREATE TABLE Integral (
  ClientID   VARCHAR(20) PRIMARY KEY NOT NULL REFERENCES Clients(ID) ON DELETE CASCADE,
  Points     CURRENCY NOT NULL DEFAULT 0,
  UpdateTime DATETIME NOT NULL DEFAULT (datetime('now', 'localtime'))
);
CREATE TABLE IntegralLog (
  AutoID   INTEGER PRIMARY KEY,
  ClientID VARCHAR(20) NOT NULL REFERENCES Clients(ID) ON DELETE CASCADE,
  Delta    CURRENCY NOT NULL,
  Reason   VARCHAR(40) NOT NULL,
  Time     DATETIME NOT NULL DEFAULT (datetime('now', 'localtime'))
);
CREATE INDEX IntegralLog_Client ON IntegralLog(ClientID);
)sql"},
      {205, "rebates by card type",
       R"sql(
CREATE TABLE CardRebates (
  CardType   VARCHAR(20) NOT NULL,
  ShopID     VARCHAR(20) NOT NULL REFERENCES Shops(ID),
  HairRebate INTEGER NOT NULL DEFAULT 100 CHECK (HairRebate BETWEEN 0 AND 100),
  FaceRebate INTEGER NOT NULL DEFAULT 100 CHECK (FaceRebate BETWEEN 0 AND 100),
  BodyRebate INTEGER NOT NULL DEFAULT 100 CHECK (BodyRebate BETWEEN 0 AND 100),
  NailRebate INTEGER NOT NULL DEFAULT 100 CHECK (NailRebate BETWEEN 0 AND 100),
  SpaRebate  INTEGER NOT NULL DEFAULT 100 CHECK (SpaRebate BETWEEN 0 AND 100),
  PRIMARY KEY (CardType, ShopID)
);
)sql"},
  };
}

}  // namespace tarnwick::server
