// The names of the events of a run log, for the machine that writes them
// and for the undo that reads them back.
#pragma once

namespace dosinst {

constexpr const char EVENT_START[] = "start";
constexpr const char EVENT_END[] = "end";
// A directory about to be made: its line comes before it is.
constexpr const char EVENT_DIRECTORY_CREATED[] = "directory_created";
// A directory whose making then failed.
constexpr const char EVENT_DIRECTORY_NOT_CREATED[] = "directory_not_created";
// An empty directory removed (by a program, as its view showed): undo makes it again.
constexpr const char EVENT_DIRECTORY_REMOVED[] = "directory_removed";
// A file about to be written: its copy from before, when it existed, is kept.
constexpr const char EVENT_FILE_OPENED[] = "file_opened";
// A file as written, once closed: its size and SHA-256.
constexpr const char EVENT_FILE_CREATED[] = "file_created";
constexpr const char EVENT_FILE_REPLACED[] = "file_replaced";
constexpr const char EVENT_FILE_APPENDED[] = "file_appended";
constexpr const char EVENT_FILE_DELETED[] = "file_deleted";
// A program about to start, and whether it will see the drives through a
// copy-on-write view: a dosinst ended while it runs leaves this line alone.
constexpr const char EVENT_PROGRAM_STARTING[] = "program_starting";
// A program that has ended, with its status.
constexpr const char EVENT_PROGRAM_STARTED[] = "program_started";
constexpr const char EVENT_PROPOSAL_WRITTEN[] = "proposal_written";

}  // namespace dosinst
