#pragma once

// The shared activity table (migration 200, ActivitySchema.cpp): every
// check-out of a client at a shop. Reminders, time cards, balances, points
// and the reports all read it; their own tables come in their own steps.
//
//   Visits(AutoID, CheckOutID, ClientID, ShopID, VisitTime, Kind, Part,
//          Amount, UseCount)
//
// VisitTime "YYYY-MM-DD HH:MM:SS" (server local time); Kind one of
// kVisitKind*; Part the service area ("hair", "face", "body", "nail",
// "spa"); Amount CURRENCY in ten-thousandths (money paid or, for a
// supplement, topped up); UseCount the time-card uses the visit consumed.
#include <string_view>

namespace tarnwick::server {

inline constexpr std::string_view kVisitKindConsume = "consume";        // a paid service
inline constexpr std::string_view kVisitKindSupplement = "supplement";  // a top-up of stored value
inline constexpr std::string_view kVisitKindCourse = "course";          // a course session on a time card

}  // namespace tarnwick::server
