// The archive a player sends with a problem report (saves, crash dumps, log,
// settings and profile, zipped in the user folder) and the file digest the
// lobby compares data archives with.
#pragma once

#include <string>

typedef struct zip zip_t;

// "saves_backup.zip" in the user folder, made anew: slot folders 1 to 10,
// the crash dumps, "tolvane.log", "config.xml" and "profile".
void PackSavesBackup();
// Adds source under the entry name, replacing an entry of that name; a
// missing source is skipped. True when added.
bool AddFileToZip(zip_t* archive, const std::string& source, const std::string& entry);
// Packs the archive, then opens the user folder (desktop) or mails the
// archive (phone and tablet builds).
void SendFeedbackMail();
// The MD5 of a file's bytes as 32 lower-case hex digits into result. 0 on
// success; otherwise an error code and result unchanged.
int Md5Hex(const char* utf8Path, std::string& result);
