// One HTTP exchange through the helper httpget.exe, driven by work files.
//
// The order file lists, one "Key: value" line each in this order:
//   Method: GET | POST
//   Request-Entity-Header: <path>   (POST only)
//   Request-Entity-Body: <path>     (POST only)
//   Response-Header: <path>
//   Response-Entity-Body: <path>
//   URI: <url>
// The helper gets "@" and the order file's path as its one argument, and
// ends with 0 when the exchange completed.
#pragma once
#include <string>

namespace patrol {

// The paths of one board's work files, in the work directory.
struct WorkFiles {
  char request_header[81];   // _REQHED_.$$$
  char request_body[81];     // _REQBOD_.$$$
  char response_header[81];  // _RESHED_.$$$
  char index_page[81];       // _HTML_.$$$
  char order_argument[1 + 81];  // "@" and the path of _ORDER_.$$$
};

// The work directory, with its closing backslash, into `path`, and the
// user's private directory inside it into `private_dir`
// (platform::work_subdirectory_capacity bytes; empty when none is needed):
// the first of platform::work_directory_variables that is set (TEMP, TMP,
// TMPDIR), as given; else the system's temporary directory, unless it cannot
// be used, which is said once a run; else program_dir. 0, or -1 (after a
// message when `report`) when a variable's name cannot be converted, the
// private directory cannot be had, or the program's directory does not fit
// program_dir.
int work_directory(std::string& path, char* private_dir, bool report);

// Fills `destination` (81 bytes) with the work directory, a backslash
// unless it ends in one, and `file_name`; in a directory others can write
// to, the user's private directory inside it comes between. 0, or -1 after a
// message when there is no work directory, the private directory cannot be
// had or the path does not fit.
int work_file_path(char* destination, const char* file_name);
// As work_file_path; prints nothing unless `report`.
int make_work_file_path(char* destination, const char* file_name, bool report);

// The message for a work file that cannot be opened, created or written.
void report_work_file_error(const char* path);

// Writes `text` to the work file at `path` as a DOS text stream. 0, or -1
// after the message when it cannot be created or written whole.
int write_work_file(const char* path, const char* text);

// Creates the order file (`order_argument` without its "@") and writes the
// lines of one exchange; POST when `post`. 0, or -1 after the message.
int write_order_file(const char* order_argument, const WorkFiles& files, bool post,
                     const char* response_body, const char* uri);

// The index exchange: writes the request body file when `request_body` is
// given (a POST) and the order file, runs httpget.exe and waits. 0 when it
// ended with 0; -2 when a work file could not be written (message printed,
// nothing started); -1 when httpget.exe could not be started; otherwise its
// exit code.
int run_httpget(const char* order_argument, const WorkFiles& files, const char* response_body,
                const char* uri, const char* request_body);

// Starts httpget.exe with the order argument and waits; the launcher's result.
int start_httpget(const char* order_argument);

// Judges the launcher's result of an exchange: 0 for success; otherwise
// prints why the exchange failed and gives -1.
int judge_exchange(int result);

// The HTTP status of the first line of the response header file, when it
// has the form "HTTP/x.y NNN" (or HTTP/2's "HTTP/2 NNN"); 0 otherwise, as
// for an HTTPGET.EXE that writes another form. It only adds to messages:
// an exchange is judged by httpget.exe's exit status alone.
int response_status(const char* response_header);

// Whether a status from response_status is one to tell of: known, and not
// 2xx.
inline bool is_unsuccessful_status(int status) { return status != 0 && (status < 200 || status > 299); }

}  // namespace patrol
