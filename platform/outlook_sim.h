#pragma once
// A simulated desktop Outlook behind the automation layer of com.h: the object
// model the mail bridge calls (application, namespace, stores, folders, items,
// recipients, attachments, inspector and explorer, accounts, the inspector's
// editor), served from a fixture mailbox, with switches that make its failure
// modes real to the caller (rejected calls, a call that hangs until released,
// refused protected reads, refused body writes, death mid-job, a slow start).

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <expected>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "platform/com.h"
#include "platform/time.h"

namespace brinmar::com {

// Outlook's constants the simulation knows.
inline constexpr int kFolderOutbox = 4, kFolderSent = 5, kFolderInbox = 6, kFolderDrafts = 16;
inline constexpr int kClassMail = 43;
inline constexpr int kAttachByValue = 1;
inline constexpr int kRecipientTo = 1, kRecipientCc = 2, kRecipientBcc = 3;

struct SimAttachment {
  std::string fileName;
  std::string data;  // the file's bytes
  int type = kAttachByValue;
};

struct SimRecipient {
  std::string name;
  std::string address;  // for "EX" entries the Exchange (X.500) address
  int type = kRecipientTo;
  std::string entryType = "SMTP";  // "SMTP" or "EX"
  std::string smtp;                // the Exchange user's primary SMTP address
};

struct SimItem {
  std::string entryId;
  int cls = kClassMail;
  std::string subject;
  std::string senderName, senderAddr;
  std::string senderType = "SMTP";  // "EX": senderAddr is X.500, senderSmtp the SMTP address
  std::string senderSmtp;
  Date received = kNoneDate, sent = kNoneDate, created = {2026, 1, 1, 0, 0, 0};
  bool unread = false;
  int importance = 1;
  int64_t size = 0;    // 0: computed from body and attachments
  int bodyFormat = 1;  // 1 plain, 2 HTML
  std::string body, html;
  std::vector<SimRecipient> recipients;
  std::vector<SimAttachment> attachments;
  std::string account;  // SendUsingAccount: an account's SMTP address
};

struct SimFolder {
  std::string entryId;
  std::string name;
  std::vector<SimItem> items;
};

struct SimStore {
  std::string storeId;
  std::string displayName;
  std::string filePath;
  std::map<int, SimFolder> folders;  // by default-folder kind
  // The storeId of another store whose default folders this one gives (a mailbox that is
  // also reached through a second store, as shared and delegated ones are); empty: its own.
  std::string sharedFrom;
};

struct SimAccount {
  std::string name, smtp;
  int type = 0;
};

// An antivirus product as Windows' security centre lists it.
struct SimAntivirus {
  std::string name;
  int64_t state = 0;  // productState: bits 12-15 1 when on, bits 4-7 0 when up to date
};

struct SimMailbox {
  std::string version = "16.0.0.17928";
  std::string profile = "Outlook";
  std::vector<SimAccount> accounts;
  std::vector<SimStore> stores;        // the first is the default data file
  bool explorer = true;                // an explorer window is open
  std::vector<std::string> selection;  // entry identifiers selected in it
  std::string inspectorItem;           // entry identifier open in the front inspector
  // Windows' security centre ("WbemScripting.SWbemLocator"), which answers
  // whether Outlook runs or not.
  bool securityCentre = true;
  std::vector<SimAntivirus> antivirus;
};

// Reads `dir`/mailbox.json: the mailbox, with "running" and "installed" flags.
// Dates are "YYYY-MM-DD HH:MM:SS" (or "none"); an attachment gives "text" or
// "file" (a name inside `dir`).
struct SimConfig {
  SimMailbox box;
  bool running = true;
  bool installed = true;
};
std::expected<SimConfig, std::string> loadSimConfig(const std::string& dir);

class OutlookSim : public std::enable_shared_from_this<OutlookSim> {
 public:
  static std::shared_ptr<OutlookSim> make(SimMailbox box, bool running = true);
  OutlookSim(SimMailbox box, bool running);
  OutlookSim(const OutlookSim&) = delete;
  OutlookSim& operator=(const OutlookSim&) = delete;

  // Registers "Outlook.Application" and the security centre's locator with the
  // automation layer; uninstall undoes it.
  void install();
  void uninstall();

  // The program on the PC.
  bool installed() const;
  void setInstalled(bool on);
  std::string exePath() const;  // empty when not installed
  // One look at the process list: whether "outlook.exe" runs.
  bool processRunning();
  // Starts the program without waiting; fails when it is not installed.
  std::expected<void, std::string> launch();
  // The user closes Outlook: it stops running and every object disconnects.
  void close();
  // Object creation by program identifier (starts Outlook when it does not run,
  // as activation does) and the running object.
  std::expected<DispatchPtr, ComError> activate();
  std::expected<DispatchPtr, ComError> active();

  // Switches. Member names are matched without regard to ASCII case;
  // "CreateObject" names the object creation itself.
  void rejectNext(int n, HRESULT hr = kRetryLater);                // the next n calls fail with hr
  void failCall(std::string member, ComError err, int times = 1);  // times < 0: always
  void hang(std::string member);              // the next call of member blocks until released
  bool waitHanging(std::string_view member);  // blocks until a call hangs there (bounded)
  void release(std::string_view member, std::optional<ComError> err = std::nullopt);
  void releaseHangs();             // lets every hung call go on; call at the end of a test
  void denyProtected(bool on);     // protected reads fail with E_ABORT
  void refuseBodyWrites(bool on);  // Body/HTMLBody writes fail; the editor still inserts
  void dieAfter(int calls);        // that many calls succeed; the next fails with 0x800706BA and
                                   // Outlook is gone
  void startSlowly(int checks);    // after launch the process shows only after `checks` looks

  // What happened.
  SimMailbox mailbox() const;
  std::optional<SimItem> find(std::string_view entryId) const;  // saved or new items
  std::vector<std::string> calls() const;                       // member names, in order
  void clearCalls();
  int activations() const;                     // objects created
  int liveObjects() const;                     // simulation objects not yet released
  std::vector<std::string> displayed() const;  // entry identifiers shown, in order
  int inspectorActivations() const;
  void edit(const std::function<void(SimMailbox&)>& f);

  // Internal to the object model.
  struct Gate;
  std::optional<ComError> enter(std::string_view member, uint64_t epoch);
  std::mutex mu;  // guards everything below and the mailbox
  SimMailbox box;
  std::map<std::string, SimItem> newItems;  // made but not saved, by entry identifier
  // Where each saved item lies (store, folder kind, index), the first holder of an entry
  // identifier; rebuilt when dirty. Code that moves or adds saved items sets placesDirty.
  std::map<std::string, std::tuple<size_t, int, size_t>, std::less<>> places;
  bool placesDirty = true;
  std::vector<std::string> shown;
  int inspectorActivated = 0;
  int nextId = 1;
  bool protectDenied = false, bodyWritesRefused = false;
  std::atomic<int> live{0};
  uint64_t epoch = 1;
  bool runningNow = false;

 private:
  struct Hang {
    bool armed = false, blocked = false, released = false;
    std::optional<ComError> result;
  };
  struct Failure {
    ComError err;
    int times = 1;
  };
  void stopLocked();
  std::optional<ComError> hangLocked(std::unique_lock<std::mutex>& l, const std::string& m);

  std::condition_variable cv_;
  bool installed_ = true;
  bool starting_ = false;
  int slowChecks_ = 0, pendingChecks_ = 0;
  int rejects_ = 0;
  HRESULT rejectHr_ = kRetryLater;
  int dieAfter_ = -1;
  int activations_ = 0;
  std::map<std::string, Failure> failures_;
  std::map<std::string, Hang> hangs_;
  std::vector<std::string> calls_;
};

// The stand-in Outlook of this process: the one a test installed, else the one
// described under `$BRINMAR_STANDIN/outlook` (loaded and installed once); null
// when there is neither.
std::shared_ptr<OutlookSim> standinOutlook();

// An instant as Outlook gives it: the PC's local wall clock, fractions dropped.
Date localDate(const Time& t);

// Outlook on this PC as both parts' bridges look for it, the stand-in where the system has
// none: whether a process "outlook.exe" runs, its program (the App Paths entry), and a start
// without waiting (no Windows program runs here: the stand-in's launch).
bool outlookRunning();
std::string outlookProgram();
std::expected<void, std::string> startOutlook(const std::string& path);

}  // namespace brinmar::com
