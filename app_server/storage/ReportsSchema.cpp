/*
 * Provides the reports area's single schema step, version 300, whose SQL ApplyMigrations runs
 * once, inside one transaction together with its ledger record.
 */
#include "app_server/storage/ReportsSchema.h"

#include "app_server/storage/Migrations.h"

namespace tarnwick::server {

std::vector<Migration> ReportsMigrations() {
  // With VisitID as the primary key, each visit counts toward at most one course. The ON DELETE
  // CASCADE clauses remove a course along with its client, and a session link along with its visit
  // or its course. The CHECK keeps TotalSessions from going below zero.
  return {
      {300, "courses, course sessions and the client control log",
       R"sql(
CREATE TABLE Courses (
  ID            VARCHAR(20) PRIMARY KEY NOT NULL,
  ClientID      VARCHAR(20) NOT NULL REFERENCES Clients(ID) ON DELETE CASCADE,
  ShopID        VARCHAR(20) NOT NULL REFERENCES Shops(ID),
  Name          VARCHAR(40) NOT NULL,
  Part          VARCHAR(20),
  TotalSessions INTEGER NOT NULL CHECK (TotalSessions >= 0),
  Price         CURRENCY NOT NULL DEFAULT 0,
  CheckDate     DATE NOT NULL
);
CREATE INDEX Courses_Client ON Courses(ClientID, CheckDate);
CREATE INDEX Courses_CheckDate ON Courses(CheckDate);
CREATE TABLE CourseSessions (
  VisitID  INTEGER PRIMARY KEY NOT NULL REFERENCES Visits(AutoID) ON DELETE CASCADE,
  CourseID VARCHAR(20) NOT NULL REFERENCES Courses(ID) ON DELETE CASCADE
);
CREATE INDEX CourseSessions_Course ON CourseSessions(CourseID);
CREATE TABLE ControlLog (
  AutoID   INTEGER PRIMARY KEY,
  ClientID VARCHAR(20) NOT NULL,
  ShopID   VARCHAR(20) NOT NULL,
  Action   VARCHAR(40) NOT NULL,
  Operator VARCHAR(40) NOT NULL,
  LogTime  DATETIME NOT NULL
);
CREATE INDEX ControlLog_Time ON ControlLog(LogTime);
)sql"},
  };
}

}  // namespace tarnwick::server
