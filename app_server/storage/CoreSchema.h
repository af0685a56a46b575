#pragma once

#include <string_view>

// The core tables (migrations 1-99, CoreSchema.cpp):
//
//   Shops(ID, Name)
//   Users(Name, PasswordHash, CreatedAt)          server log-ins, Argon2id only
//   Clients(ID, Name, NameABC, Phone, MoveTel, ShopID, CardType,
//           InternalCardID, State, PhotoPath, PasswordHash, SMSFee,
//           Birthday, LunarBirthday, Gender, CreateDate)
//
// Client columns: ID "C000123"; NameABC the pinyin initials of Name in upper
// case ("王小明" -> "WXM"); Phone and MoveTel digit texts; InternalCardID
// unique when set; State one of the kClientState* texts; SMSFee 0/1;
// Birthday and CreateDate "YYYY-MM-DD" (solar); LunarBirthday "MM-DD" on the
// lunar calendar; Gender "M" or "F"; PasswordHash an Argon2id string or NULL.
namespace tarnwick::server {

inline constexpr std::string_view kClientStateNormal = "0";
inline constexpr std::string_view kClientStateFrozen = "1";
inline constexpr std::string_view kClientStateLost = "2";
inline constexpr std::string_view kClientStateCancelled = "3";

// The columns of a client row as datasets show it (never the password
// hash), for "SELECT " + kClientGridColumns + " FROM Clients ...".
inline constexpr std::string_view kClientGridColumns =
    "ID, Name, NameABC, Phone, MoveTel, ShopID, CardType, InternalCardID, State, "
    "PhotoPath, SMSFee, Birthday, LunarBirthday, Gender, CreateDate";

}  // namespace tarnwick::server
