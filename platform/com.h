#pragma once
// Dispatch-style automation: variants, objects called by member name, errors that
// carry an HRESULT, and creation of automation objects by program identifier.
// This machine has no COM; program identifiers resolve to in-process classes
// registered here (the simulated Outlook of outlook_sim.h), everything else is
// "class not registered".

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace brinmar::com {

using HRESULT = uint32_t;

// Result codes the automation layer and its callers deal in.
inline constexpr HRESULT kOk = 0;
inline constexpr HRESULT kFalse = 1;                       // S_FALSE: already initialised
inline constexpr HRESULT kAbort = 0x80004004;              // E_ABORT
inline constexpr HRESULT kFail = 0x80004005;               // E_FAIL
inline constexpr HRESULT kFileNotFound = 0x80070002;       // ERROR_FILE_NOT_FOUND
inline constexpr HRESULT kAccessDenied = 0x80070005;       // E_ACCESSDENIED
inline constexpr HRESULT kInvalidArg = 0x80070057;         // E_INVALIDARG
inline constexpr HRESULT kCallRejected = 0x80010001;       // RPC_E_CALL_REJECTED
inline constexpr HRESULT kServerDied = 0x80010007;         // RPC_E_SERVER_DIED
inline constexpr HRESULT kServerDiedDne = 0x80010012;      // RPC_E_SERVER_DIED_DNE
inline constexpr HRESULT kRetryLater = 0x8001010A;         // RPC_E_SERVERCALL_RETRYLATER
inline constexpr HRESULT kDisconnected = 0x80010108;       // RPC_E_DISCONNECTED
inline constexpr HRESULT kServerUnavailable = 0x800706BA;  // RPC_S_SERVER_UNAVAILABLE
inline constexpr HRESULT kCallFailed = 0x800706BE;         // RPC_S_CALL_FAILED
inline constexpr HRESULT kTypeMismatch = 0x80020005;       // DISP_E_TYPEMISMATCH
inline constexpr HRESULT kUnknownName = 0x80020006;        // DISP_E_UNKNOWNNAME
inline constexpr HRESULT kException = 0x80020009;          // DISP_E_EXCEPTION
inline constexpr HRESULT kBadIndex = 0x8002000B;           // DISP_E_BADINDEX
inline constexpr HRESULT kBadParamCount = 0x8002000E;      // DISP_E_BADPARAMCOUNT
inline constexpr HRESULT kNotFound = 0x8004010F;           // MAPI_E_NOT_FOUND
inline constexpr HRESULT kClassNotReg = 0x80040154;        // REGDB_E_CLASSNOTREG
inline constexpr HRESULT kUnavailable = 0x800401E3;        // MK_E_UNAVAILABLE
inline constexpr HRESULT kBadClassString = 0x800401F3;     // CO_E_CLASSSTRING
inline constexpr HRESULT kServerExecFailure = 0x80080005;  // CO_E_SERVER_EXEC_FAILURE

// The system's message for a result code ("Unknown error 0x%08X" when none).
std::string hresultMessage(HRESULT hr);

// The exception record a called program raises with kException.
struct ExcepInfo {
  int code = 0;
  std::string source;
  std::string description;
  std::string helpFile;
  uint32_t helpContext = 0;
  HRESULT scode = 0;

  // "code 0, source Outlook, description …, help file , help context 0, status 0x…"
  std::string text() const;
};

// A failed automation call.
struct ComError {
  HRESULT hr = kFail;
  std::string description;  // may be empty
  std::optional<ExcepInfo> excep;

  // The system's message for `hr`.
  std::string text() const { return hresultMessage(hr); }
  // The code that tells the failure: a raised exception's non-zero scode, else `hr`.
  HRESULT status() const;
  // The callee's description trimmed (unless empty or "<nil>"), else the trimmed exception
  // record, else text().
  std::string describe() const;
  // A failure raised by the called program: kException with its record.
  static ComError raised(HRESULT scode, std::string description, std::string source = "Outlook");
};

// A date as an automation object gives it: calendar fields without a zone.
// Outlook writes "no date" as 4501-01-01.
struct Date {
  int year = 1899, month = 12, day = 30, hour = 0, minute = 0, second = 0;

  bool isNone() const { return year > 4500; }
  friend bool operator==(const Date&, const Date&) = default;
  friend auto operator<=>(const Date&, const Date&) = default;
};
inline constexpr Date kNoneDate{4501, 1, 1, 0, 0, 0};

class Dispatch;
using DispatchPtr = std::shared_ptr<Dispatch>;

// An automation value. A null object pointer is a null dispatch value.
class Variant {
 public:
  using Array = std::vector<Variant>;
  enum class Kind { Empty, Bool, Int32, Int64, Double, String, Date, Object, Array };

  Variant() = default;
  Variant(bool b) : v_(b) {}
  Variant(int i) : v_(int32_t{i}) {}
  Variant(int64_t i) : v_(i) {}
  Variant(double d) : v_(d) {}
  Variant(const char* s) : v_(std::string(s)) {}
  Variant(std::string s) : v_(std::move(s)) {}
  Variant(std::string_view s) : v_(std::string(s)) {}
  Variant(com::Date d) : v_(d) {}
  Variant(DispatchPtr p) : v_(std::move(p)) {}
  Variant(Array a) : v_(std::move(a)) {}

  Kind kind() const { return static_cast<Kind>(v_.index()); }
  bool empty() const { return kind() == Kind::Empty; }
  const bool* boolean() const { return std::get_if<bool>(&v_); }
  const std::string* str() const { return std::get_if<std::string>(&v_); }
  const com::Date* date() const { return std::get_if<com::Date>(&v_); }
  const Array* array() const { return std::get_if<Array>(&v_); }
  // A value of any integer width; nullopt for other kinds.
  std::optional<int64_t> integer() const;
  const double* real() const { return std::get_if<double>(&v_); }
  // The object, or null when this is not a (non-null) object.
  DispatchPtr object() const;
  // Default text form: text as it is, numbers in decimal, flags "true"/"false",
  // dates "YYYY-MM-DD HH:MM:SS", objects "<object>", empty for no value.
  std::string text() const;
  void clear() { v_ = std::monostate{}; }

 private:
  std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, com::Date, DispatchPtr,
               Array>
      v_;
};

using Args = std::vector<Variant>;
using CallResult = std::expected<Variant, ComError>;

// An automation object: members are reached by name (matched without regard to
// ASCII case, as automation does). Calls may block for as long as the object's
// program takes.
class Dispatch {
 public:
  virtual ~Dispatch() = default;
  // Property read (with arguments for indexed properties).
  virtual CallResult Get(std::string_view name, const Args& args = {}) = 0;
  // Property write.
  virtual CallResult Put(std::string_view name, const Variant& value) = 0;
  // Property write by reference; objects that make no difference answer as Put.
  virtual CallResult PutRef(std::string_view name, const Variant& value) {
    return Put(name, value);
  }
  // Method call.
  virtual CallResult Invoke(std::string_view name, const Args& args = {}) = 0;
};

// An in-process class behind a program identifier. `create` makes (or, for a
// single-instance program, gives) its object; `active` gives the running one.
struct ClassFactory {
  std::function<std::expected<DispatchPtr, ComError>()> create;
  std::function<std::expected<DispatchPtr, ComError>()> active;
};

// Registers `progId` (compared without regard to ASCII case); replaces an
// earlier registration. Thread-safe.
void registerClass(std::string progId, ClassFactory factory);
void unregisterClass(std::string_view progId);

// kClassNotReg for an identifier nothing registered.
std::expected<DispatchPtr, ComError> createObject(std::string_view progId);
// The running object of `progId`: kClassNotReg when unregistered, kUnavailable
// when registered but not running.
std::expected<DispatchPtr, ComError> getActiveObject(std::string_view progId);

// Initialises automation on the calling thread: kOk the first time, kFalse when
// the thread was already initialised.
HRESULT initThread();

}  // namespace brinmar::com
