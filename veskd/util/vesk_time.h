#pragma once

#include <ctime>
#include <string>

// Local time as "year_month_day_hour_minute_second", each a plain decimal number without
// leading zeros (2024_3_5_7_8_9). Used in log file names and as the catch time.
std::string vesk_gettime();

// The same text for a given moment.
std::string vesk_format_time(std::time_t when);
