#pragma once

#include <string_view>

// The card tables (migrations 201-299, CardsSchema.cpp):
//
//   Commemorations(AutoID, ClientID, Name, Date, RemindDays, Notes)
//   MemberByTime(ID, ClientID, ShopID, CardType, TotalTimes, UsedTimes,
//                StartDate, EndDate, CheckOutID, Price, State)
//   MemberAmount(ClientID, ShopID, Amount, FrozenAmount, UpdateTime)
//   Integral(ClientID, Points, UpdateTime)
//   IntegralLog(AutoID, ClientID, Delta, Reason, Time)
//   CardRebates(CardType, ShopID, HairRebate, FaceRebate, BodyRebate,
//               NailRebate, SpaRebate)
//
// Amounts and points are CURRENCY held as ten-thousandths in an INTEGER, so
// sums stay exact. A time card's State is '0' while open and '1' once
// closed; its maturity is its EndDate. Rebates are whole percents 0-100.
namespace tarnwick::server {

// Points = the ledger's additions + one point per currency unit consumed
// (both in ten-thousandths). ?1: one client's id, or null for every client.
inline constexpr std::string_view kRecomputePointsSql =
    "INSERT INTO Integral (ClientID, Points, UpdateTime)"
    " SELECT c.ID,"
    "  coalesce((SELECT sum(l.Delta) FROM IntegralLog l WHERE l.ClientID = c.ID), 0)"
    "  + coalesce((SELECT sum(v.Amount) FROM Visits v"
    "              WHERE v.ClientID = c.ID AND v.Kind = 'consume'), 0),"
    "  datetime('now', 'localtime')"
    " FROM Clients c WHERE ?1 IS NULL OR c.ID = ?1"
    " ON CONFLICT(ClientID) DO UPDATE SET Points = excluded.Points,"
    " UpdateTime = excluded.UpdateTime";

}  // namespace tarnwick::server
