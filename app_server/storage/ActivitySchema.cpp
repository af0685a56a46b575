/*
 * Returns migration 200, which creates Visits: one row per client check-out at a shop, with
 * CheckOutID unique across rows.
 */
#include "app_server/storage/ActivitySchema.h"

#include "app_server/storage/Migrations.h"

namespace tarnwick::server {

// Both indexes end in VisitTime. Its "YYYY-MM-DD HH:MM:SS" text sorts in time order, so one
// client's or one shop's visits over a period come from a single index range.
std::vector<Migration> ActivityMigrations() {
  return {
      {200, "visits",
       R"sql(
CREATE TABLE Visits (
  AutoID     INTEGER PRIMARY KEY,
  CheckOutID VARCHAR(20) NOT NULL UNIQUE,
  ClientID   VARCHAR(20) NOT NULL REFERENCES Clients(ID) ON DELETE CASCADE,
  ShopID     VARCHAR(20) NOT NULL REFERENCES Shops(ID),
  VisitTime  DATETIME NOT NULL,
  Kind       VARCHAR(12) NOT NULL DEFAULT 'consume'
             CHECK (Kind IN ('consume', 'supplement', 'course')),
  Part       VARCHAR(20),
  Amount     CURRENCY NOT NULL DEFAULT 0,
  UseCount   INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX Visits_Client ON Visits(ClientID, VisitTime);
CREATE INDEX Visits_Shop ON Visits(ShopID, VisitTime);
)sql"},
  };
}

}  // namespace tarnwick::server
