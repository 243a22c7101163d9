// Every message the run can show on the error screen. Each is one blank,
// "KESTREL ERROR: ", a sentence ending in "!", and one trailing blank. The
// spelling is the program's own and is kept exactly, "invaild" included.
#pragma once

#include <string_view>

namespace kestrel::messages {

// The text restore_default_message puts back. The outer blanks count for the centring: these 50
// characters start in column (80 - 50) / 2 = 15. The text form made by message_line leaves them
// out.
inline constexpr std::string_view kDefault = " KESTREL ERROR: An unexpected error has occurred! ";
// The run's state keeps a std::string_view of its message, so a text used in place of one of these
// has to outlive the run.
inline constexpr std::string_view kHomeDirectory = " KESTREL ERROR: Unable to determine home directory! ";
inline constexpr std::string_view kOpenConfiguration = " KESTREL ERROR: Could not open KESTREL.CFG! ";
inline constexpr std::string_view kCountTrays = " KESTREL ERROR: Error determining the number of slide trays! ";
inline constexpr std::string_view kNoTrays = " KESTREL ERROR: No slide trays specified in KESTREL.CFG! ";
inline constexpr std::string_view kReadTrayLine = " KESTREL ERROR: Error reading slide tray file data! ";
inline constexpr std::string_view kOpenTrayFile = " KESTREL ERROR: Error opening slide tray file! ";
inline constexpr std::string_view kReadDestination = " KESTREL ERROR: Error reading Destination= line! ";
// With 64 characters the longest message here: it starts in column 8 and ends in column 71. The
// error screen has one row of 80 columns for it.
inline constexpr std::string_view kBadDestination =
    " KESTREL ERROR: Incorrect Destination= line in slide tray file! ";
inline constexpr std::string_view kTrayPath = " KESTREL ERROR: A specified tray file path is invaild! ";
inline constexpr std::string_view kSlideNotFound = " KESTREL ERROR: A specified slide could not be found! ";
inline constexpr std::string_view kSlideName = " KESTREL ERROR: Unable to determine slide file name! ";
// 45 characters give 17.5, which goes up to the even column 18; the 47 of kOpenTrayFile give 16.5,
// which goes down to 16.
inline constexpr std::string_view kTooFewSlides = " KESTREL ERROR: Not enough slides to rotate! ";
inline constexpr std::string_view kReturnHome = " KESTREL ERROR: Could not return to origin directory! ";
inline constexpr std::string_view kOpenState = " KESTREL ERROR: Error opening DAT file! ";
inline constexpr std::string_view kRandomSlide = " KESTREL ERROR: Error setting new RANDOM slide file! ";
inline constexpr std::string_view kNewSlide = " KESTREL ERROR: Error setting new slide file! ";
inline constexpr std::string_view kDescription = " KESTREL ERROR: Description for slide not found! ";
inline constexpr std::string_view kUpdateState = " KESTREL ERROR: Error updating DAT file! ";
inline constexpr std::string_view kScreen = " KESTREL ERROR: Error accessing screen display! ";
// With 36 characters the shortest message, starting in column 22.
inline constexpr std::string_view kSharing = " KESTREL ERROR: File sharing error! ";
inline constexpr std::string_view kUpdateDestination = " KESTREL ERROR: Error updating destination file! ";

}  // namespace kestrel::messages
