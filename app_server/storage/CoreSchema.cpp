/*
 * Returns the first two migrations: Shops and the server log-in Users, then Clients, whose ShopID
 * references Shops.
 */
#include "app_server/storage/CoreSchema.h"

#include "app_server/storage/Migrations.h"

namespace tarnwick::server {

// Users.CreatedAt and Clients.CreateDate default to datetime('now') and date('now') without
// 'localtime'. They therefore hold UTC, unlike the local-time stamps in the card and points
// tables.
std::vector<Migration> CoreMigrations() {
  // InternalCardID is UNIQUE yet nullable, and SQLite lets any number of rows hold NULL there;
  // Gender's CHECK likewise passes a NULL. Clients_ShopID serves a shop's clients in ID order.
  return {
      {1, "shops and users",
       R"sql(
CREATE TABLE Shops (
  ID   VARCHAR(20) PRIMARY KEY NOT NULL,
  Name VARCHAR(60) NOT NULL
);
CREATE TABLE Users (
  Name         VARCHAR(64) PRIMARY KEY NOT NULL,
  PasswordHash TEXT NOT NULL,
  CreatedAt    DATETIME NOT NULL DEFAULT (datetime('now'))
);
)sql"},
      {2, "clients",
       // Text columns are VARCHAR so that phones and ids keep text affinity
       // (leading zeros, prefix ranges on the indexes).
       R"sql(
CREATE TABLE Clients (
  ID             VARCHAR(20) PRIMARY KEY NOT NULL,
  Name           VARCHAR(40) NOT NULL,
  NameABC        VARCHAR(20) NOT NULL DEFAULT '',
  Phone          VARCHAR(20),
  MoveTel        VARCHAR(20),
  ShopID         VARCHAR(20) NOT NULL REFERENCES Shops(ID),
  CardType       VARCHAR(20),
  InternalCardID VARCHAR(32) UNIQUE,
  State          VARCHAR(1) NOT NULL DEFAULT '0' CHECK (State IN ('0', '1', '2', '3')),
  PhotoPath      VARCHAR(260),
  PasswordHash   TEXT,
  SMSFee         BOOLEAN NOT NULL DEFAULT 0,
  Birthday       DATE,
  LunarBirthday  VARCHAR(5),
  Gender         VARCHAR(1) CHECK (Gender IN ('M', 'F')),
  CreateDate     DATE NOT NULL DEFAULT (date('now'))
);
CREATE INDEX Clients_NameABC ON Clients(NameABC);
CREATE INDEX Clients_Name ON Clients(Name);
CREATE INDEX Clients_Phone ON Clients(Phone);
CREATE INDEX Clients_MoveTel ON Clients(MoveTel);
CREATE INDEX Clients_ShopID ON Clients(ShopID, ID);
)sql"},
  };
}

}  // namespace tarnwick::server
