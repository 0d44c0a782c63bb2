/*
 * Implements the automation layer's error texts, value conversions and class registry. Creating or
 * fetching an object looks its program identifier up in one mutex-guarded map and then runs the
 * factory found there. Failures travel as ComError values, whose message comes from the callee's
 * description, the exception record or the result code, in that order.
 */
#include "platform/com.h"

#include <fmt/format.h>

#include <map>
#include <mutex>

#include "platform/text.h"

namespace brinmar::com {
namespace {

// The mutex guards the map alone; factories are called after it is released.
struct Registry {
  std::mutex mu;
  std::map<std::string, ClassFactory> classes;  // keys in ASCII lower case
};

Registry& registry() {
  static Registry* r = new Registry;  // outlives every thread that may still look up
  return *r;
}

// Returns a copy, so the caller can run the factory without the lock. A factory may therefore
// register or look up classes itself without deadlock, and a concurrent unregisterClass cannot
// destroy the one being run.
std::optional<ClassFactory> lookup(std::string_view progId) {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  auto it = r.classes.find(asciiLower(progId));
  if (it == r.classes.end()) return std::nullopt;
  return it->second;
}

}  // namespace

std::string hresultMessage(HRESULT hr) {
  switch (hr) {
    case kOk:
      return "The operation completed successfully.";
    case kAbort:
      return "Operation aborted";
    case kFail:
      return "Unspecified error";
    case kFileNotFound:
      return "The system cannot find the file specified.";
    case kAccessDenied:
      return "Access is denied.";
    case kInvalidArg:
      return "The parameter is incorrect.";
    case kCallRejected:
      return "Call was rejected by callee.";
    case kServerDied:
      return "The callee (server [not server application]) is not available and disappeared; "
             "all connections are invalid. The call may have executed.";
    case kServerDiedDne:
      return "The callee (server [not server application]) is not available and disappeared; "
             "all connections are invalid. The call did not execute.";
    case kRetryLater:
      return "The message filter indicated that the application is busy.";
    case kDisconnected:
      return "The object invoked has disconnected from its clients.";
    case kServerUnavailable:
      return "The RPC server is unavailable.";
    case kCallFailed:
      return "The remote procedure call failed.";
    case kTypeMismatch:
      return "Type mismatch.";
    case kUnknownName:
      return "Unknown name.";
    case kException:
      return "Exception occurred.";
    case kBadIndex:
      return "Invalid index.";
    case kBadParamCount:
      return "Invalid number of parameters.";
    case kNotFound:
      return "The object could not be found.";
    case kClassNotReg:
      return "Class not registered";
    case kUnavailable:
      return "Operation unavailable";
    case kBadClassString:
      return "Invalid class string";
    case kServerExecFailure:
      return "Server execution failed";
  }
  // Codes without a case end here, padded to eight digits: kFalse gives "Unknown error
  // 0x00000001".
  return fmt::format("Unknown error 0x{:08X}", hr);
}

std::string ExcepInfo::text() const {
  return fmt::format(
      "code {}, source {}, description {}, help file {}, help context {}, status 0x{:08X}", code,
      source, description, helpFile, helpContext, scode);
}

// The record counts only when hr is kException. With scode kAbort the result is kAbort; with scode
// 0 it stays kException.
HRESULT ComError::status() const {
  return hr == kException && excep && excep->scode != 0 ? excep->scode : hr;
}

std::string ComError::describe() const {
  const std::string_view d = trimSpace(description);
  if (!d.empty() && d != "<nil>") return std::string(d);
  // The record's text has fixed labels and so is never blank; text() is reached only when there is
  // no record.
  if (excep) return std::string(trimSpace(excep->text()));
  return text();
}

ComError ComError::raised(HRESULT scode, std::string description, std::string source) {
  // The description is copied here because the record below takes the original by move; the order
  // of the two statements matters.
  ComError e{.hr = kException, .description = description};
  e.excep =
      ExcepInfo{.source = std::move(source), .description = std::move(description), .scode = scode};
  return e;
}

// Widens a 32-bit value to 64 bits. Bool and Double are not converted, even when a double holds a
// whole number.
std::optional<int64_t> Variant::integer() const {
  if (auto p = std::get_if<int32_t>(&v_)) return *p;
  if (auto p = std::get_if<int64_t>(&v_)) return *p;
  return std::nullopt;
}

DispatchPtr Variant::object() const {
  if (auto p = std::get_if<DispatchPtr>(&v_)) return *p;
  return nullptr;
}

std::string Variant::text() const {
  // kind() is the variant's index cast to Kind, so the enumerators must stay in the same order as
  // the variant's alternatives.
  switch (kind()) {
    case Kind::Empty:
      return "";
    case Kind::Bool:
      return std::get<bool>(v_) ? "true" : "false";
    case Kind::Int32:
      return std::to_string(std::get<int32_t>(v_));
    case Kind::Int64:
      return std::to_string(std::get<int64_t>(v_));
    case Kind::Double:
      return fmt::format("{}", std::get<double>(v_));
    case Kind::String:
      return std::get<std::string>(v_);
    case Kind::Date: {
      const auto& d = std::get<com::Date>(v_);
      return fmt::format("{:04}-{:02}-{:02} {:02}:{:02}:{:02}", d.year, d.month, d.day, d.hour,
                         d.minute, d.second);
    }
    case Kind::Object:
      return std::get<DispatchPtr>(v_) ? "<object>" : "";
    case Kind::Array: {
      std::string out = "[";
      for (const Variant& e : std::get<Array>(v_)) {
        // Size 1 means only the bracket has been written, so no blank precedes the first element:
        // 1 and 2 give "[1 2]". Nested arrays recurse and keep their own brackets.
        if (out.size() > 1) out += " ";
        out += e.text();
      }
      return out + "]";
    }
  }
  return "";
}

void registerClass(std::string progId, ClassFactory factory) {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  // The key is folded just as lookup and unregisterClass fold theirs; otherwise an identifier
  // registered in mixed case would not be found.
  r.classes[asciiLower(progId)] = std::move(factory);
}

void unregisterClass(std::string_view progId) {
  Registry& r = registry();
  std::lock_guard lock(r.mu);
  // Erasing an identifier that is not registered does nothing.
  r.classes.erase(asciiLower(progId));
}

std::expected<DispatchPtr, ComError> createObject(std::string_view progId) {
  auto f = lookup(progId);
  // An entry without a create function is reported like an unregistered one, since calling an
  // empty std::function would throw.
  if (!f || !f->create) return std::unexpected(ComError{.hr = kClassNotReg});
  return f->create();
}

std::expected<DispatchPtr, ComError> getActiveObject(std::string_view progId) {
  auto f = lookup(progId);
  if (!f) return std::unexpected(ComError{.hr = kClassNotReg});
  // Here a missing function means the class is known but has no running object to give, hence a
  // different code from the line above.
  if (!f->active) return std::unexpected(ComError{.hr = kUnavailable});
  return f->active();
}

HRESULT initThread() {
  // Each thread has its own flag, so no lock is needed and one thread's first call does not affect
  // another's result.
  thread_local bool done = false;
  if (done) return kFalse;
  done = true;
  return kOk;
}

}  // namespace brinmar::com
