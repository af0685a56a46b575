#pragma once

// The statistics and report tables (migrations 300-399, ReportsSchema.cpp):
//
//   Courses(ID, ClientID, ShopID, Name, Part, TotalSessions, Price, CheckDate)
//   CourseSessions(VisitID, CourseID)
//   ControlLog(AutoID, ClientID, ShopID, Action, Operator, LogTime)
//
// A course is a number of sessions a client bought at a shop on CheckDate
// ("YYYY-MM-DD") for Price (CURRENCY). Each session taken is a Visits row
// of kind "course"; CourseSessions ties it to its course. ControlLog holds
// what an operator did to a client's record (freeze, unfreeze, card lost,
// password reset, ...) at LogTime ("YYYY-MM-DD HH:MM:SS", server local
// time); it outlives the client, so it has no foreign key to Clients.
