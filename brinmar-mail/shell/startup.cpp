#include "shell/startup.h"

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <filesystem>
#include <future>
#include <memory>
#include <thread>

#include "auto/docsfeed.h"
#include "bridge/mail_state.h"
#include "bridge/scan.h"
#include "core/clock.h"
#include "core/demo.h"
#include "core/notice.h"
#include "core/reset.h"
#include "core/sample_mode.h"
#include "core/settings.h"
#include "core/state.h"
#include "core/store.h"
#include "folders/folder_demo.h"
#include "folders/folders.h"
#include "module/module.h"
#include "nav/nav.h"
#include "nav/navsvc.h"
#include "nav/phone.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "platform/names.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/time.h"
#include "shell/docs_mount.h"
#include "shell/instance.h"
#include "shell/served.h"
#include "shell/tray.h"
#include "shell/window.h"
#include "sources/pal.h"
#include "sources/server_sources.h"
#include "update/update.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

constexpr int kUpdatedRetries = 40;
constexpr int kKillBeforeRetry = 17;
constexpr auto kRetryWait = std::chrono::milliseconds(500);

Status bindRange(HttpListener& l, int first, int count) {
  Status last = fail("listen_fail", "no port tried");
  for (int p = first; p < first + count; ++p) {
    last = l.bind(p);
    if (last) return {};
  }
  return last;
}

// Tells the user the program could not start: standard error, the log, and a
// message box in a desktop session.
void tellUser(std::string_view text) {
  std::fprintf(stderr, "%.*s\n", int(text.size()), text.data());
  if (!noBrowser()) msgBox(text);
}

// The background tasks of a run, stopped and joined at shutdown.
struct Background {
  std::vector<std::jthread> tasks;
  void stop() {
    for (auto& t : tasks) t.request_stop();
    tasks.clear();  // joins
  }
};

// Waits `d` unless a stop is asked for first; true when the wait ran out.
bool waitFor(std::stop_token st, std::chrono::milliseconds d) {
  std::mutex m;
  std::condition_variable_any cv;
  std::unique_lock lock(m);
  cv.wait_for(lock, st, d, [] { return false; });
  return !st.stop_requested();
}

const char* signalName(int sig) { return sig == SIGINT ? "SIGINT" : "SIGTERM"; }

}  // namespace

void openLog(const std::string& dir) {
  const std::string path = dir + "/log.txt";
  setLogFile(path);  // keeps writing to standard error when the file cannot be opened
}

void rotateLog(const std::string& dir) {
  const std::string path = dir + "/log.txt";
  std::error_code ec;
  const uintmax_t size = fs::file_size(path, ec);
  if (ec || size <= kLogRotateBytes) return;
  fs::rename(path, path + ".old", ec);  // a failed move leaves the log growing
  openLog(dir);
}

void versionSnapshot(const std::string& dir) {
  const std::string prev = std::string(trimSpace(readFile(dir + "/version.txt").value_or("")));
  if (prev == appVersion) return;
  std::vector<std::string> files;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    std::error_code fe;
    if (e.path().extension() == ".json" && e.is_regular_file(fe)) files.push_back(e.path());
  }
  if (!files.empty()) {
    const std::string snap =
        dir + "/backups/before-" + std::string(appVersion) + "-" + localStamp();
    if (auto st = makeDirs(snap, 0700); !st) {
      logf("version snapshot: {}", st.error().text());
      return;  // tried again at the next start
    }
    int copied = 0;
    for (const std::string& f : files) {
      auto bytes = readFile(f);
      if (!bytes) continue;
      if (writeSync(snap + "/" + fs::path(f).filename().string(), *bytes)) ++copied;
    }
    logf("version snapshot: {} files from {} kept in {}", copied, quoteGo(prev), snap);
  }
  (void)writeSync(dir + "/version.txt", std::string(appVersion) + "\n");  // retried next start
}

ListenHooks defaultListenHooks() {
  ListenHooks h;
  h.sleep = [](std::chrono::milliseconds d) { std::this_thread::sleep_for(d); };
  h.killOld = [] {
    const std::string exe = exePath();
    if (exe.empty()) return 0;
    // The swap renames the new program over the old one's name, which the system then shows as
    // "<exe> (deleted)"; a swap of an earlier release renamed it to "<exe>.old".
    return killImage(exe + " (deleted)") + killImage(exe + ".old");
  };
  return h;
}

Status listenOn(HttpListener& l, const CmdLine& c, const ListenHooks& h) {
  if (!c.portGiven || c.port == 0) return bindRange(l, h.firstPort, kPortCount);
  Status st = l.bind(c.port);
  if (st || !c.updated) return st;
  // The old process may still hold the port while it ends.
  for (int retry = 1; retry <= kUpdatedRetries; ++retry) {
    if (retry == kKillBeforeRetry) {
      if (int n = h.killOld(); n > 0)
        logf("update: ended {} old process(es) that kept the port", n);
    }
    h.sleep(kRetryWait);
    st = l.bind(c.port);
    if (st) return st;
  }
  st = bindRange(l, h.firstPort, kPortCount);
  if (st) logf("update: port {} still taken, using {}", c.port, l.port());
  return st;
}

Status lockDataDir(DataLock& lock, const std::string& dir, bool updated, const ListenHooks& h) {
  Status st = lock.take(dir);
  if (st || !updated) return st;
  // The old version is ending; one that hangs would keep the folder for good.
  for (int retry = 1; retry <= kUpdatedRetries; ++retry) {
    if (retry == kKillBeforeRetry) {
      if (int n = h.killOld(); n > 0)
        logf("update: ended {} old process(es) that kept the data folder", n);
    }
    h.sleep(kRetryWait);
    st = lock.take(dir);
    if (st) return st;
  }
  return st;
}

std::string listeningLine(int port, const std::string& dir) {
  return fmt::format("Brinmar {} listening on 127.0.0.1:{} (data: {}, mock: {})", appVersion, port,
                     dir, mockMode());
}

std::string noWindowHint(bool ru) {
  return ru ? "Окно не открылось (нет экрана?). Откройте адрес выше в браузере на этом компьютере. "
              "Без открытой страницы программа закроется сама через 150 с; остановить её: Ctrl+C. "
              "Параметр -nobrowser запускает программу без окна."
            : "No window could be opened (no display?). Open the address above in a browser on "
              "this computer. With no page open the program ends by itself after 150 s; Ctrl+C "
              "stops it. Start with -nobrowser to open no window.";
}

int runMain(const std::vector<std::string>& args) {
  // Every thread started from here on inherits the blocked signals, so only the
  // main task's wait takes them.
  sigset_t sigs;
  sigemptyset(&sigs);
  sigaddset(&sigs, SIGTERM);
  sigaddset(&sigs, SIGINT);
  pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
  fewHeaps();  // before any thread: each thread heap keeps its free top
  const std::string envKey = takeLaunchKeyEnv();

  ParsedCmdLine parsed = parseCmdLine(args);
  if (parsed.exit) {
    std::fputs(parsed.text.c_str(), parsed.status == 0 ? stdout : stderr);
    return parsed.status;
  }
  const CmdLine& c = parsed.opts;
  if (!c.data.empty()) {
    std::error_code ec;
    const fs::path abs = fs::absolute(c.data, ec);
    if (!ec) setDataFlag(abs.string());  // a path that cannot be made absolute is ignored
  }
  applyCmdLine(c);
  setNotify(trayNotify);  // the subsystems' notices go to the icon
  if (mockMode()) testBaseURLs();
  const std::string dir = dataDir();
  openLog(dir);  // appended only: the log rotates once this process owns the folder

  if (!c.now.empty() && mockMode()) {
    auto t = parseClock(c.now);
    if (!t) {
      logf("-now: {}", t.error().detail.empty() ? t.error().code : t.error().detail);
      return 1;
    }
    setClock(*t);
  }
  if (!c.portGiven && !c.nobrowser && tryExisting(dir)) return 0;

  DataLock lock;
  Status locked = lockDataDir(lock, dir, c.updated, defaultListenHooks());
  if (!locked) {
    const bool ru = sysLang() == "ru";
    tellUser((ru ? "Brinmar уже работает с этой папкой данных: "
                 : "Brinmar is already running with this data folder: ") +
             locked.error().detail);
    return 1;
  }
  rotateLog(dir);
  sweepStoreTemps();
  if (!mockMode()) versionSnapshot(dir);

  // The module's demo seeding, and its import of a changed data feed, match against the
  // built-in dictionary: built meanwhile.
  std::jthread warm = docs::WarmDict();
  // The demo's data is written again at every demo start: one flush of the disk at the end
  // of its seeding instead of one per file.
  auto demoFlush = c.demo ? std::make_unique<BatchedFlush>(dir) : nullptr;
  std::unique_ptr<App> app = newApp();
  if (c.fresh) {
    // Each failed save is logged and the reset goes on; a start afresh that the disk did not
    // take is not served as if it were.
    Status reset = folderResetAndSave();
    if (Status st = resetAll(*app); reset && !st) reset = std::move(st);
    if (!reset) {
      const bool ru = sysLang() == "ru";
      tellUser((ru ? "Не удалось начать с чистых данных: " : "Couldn't start with fresh data: ") +
               reset.error().text());
      return 1;
    }
  }
  if (c.demo) {
    (void)seedDemo(*app);  // each failed save is logged; the demo is seeded again at its next start
    registerDemoFolder(now());
  }
  navStart(*app);
  // The data feed reads the engine records and the fuel log, which are read on first use: it is
  // written beside the listening and the mount, on a task that holds the lock before any request
  // can take it (waited for only when serving starts: a wait here would give up the CPU while
  // the task is yet to run), and the module's import of the mail data (or its demo seeding,
  // which reads the feed) waits for it.
  std::jthread feeder;
  std::shared_future<void> fed;
  std::future<void> feederLocked;
  {
    std::promise<void> held, written;
    feederLocked = held.get_future();
    fed = written.get_future().share();
    feeder = std::jthread([&app, held = std::move(held), written = std::move(written)]() mutable {
      std::lock_guard guard(app->mu);
      held.set_value();
      writeDocsFeed(*app);
      written.set_value();
    });
  }

  HttpListener listener;
  if (auto st = listenOn(listener, c, defaultListenHooks()); !st) {
    const bool ru = sysLang() == "ru";
    tellUser((ru ? "Не удалось запустить Brinmar: " : "Couldn't start Brinmar: ") +
             (st.error().detail.empty() ? st.error().code : st.error().detail));
    return 1;
  }
  const int port = listener.port();
  const std::string key = takeLaunchKey(c.updated, envKey);
  server s(*app, randomToken(), port, c.demo, key);
  Handler served =
      servedHandler(s, DocsRun{.demo = c.demo, .fresh = c.fresh, .now = c.now, .mailReady = fed});
  // The heap keeps what is freed only now: the threads of the demo's seeding (the certificate
  // scans, the module's parallel reads) give back at once what they freed instead of keeping it
  // in heaps that nothing trims later (malloc_trim leaves a thread heap's free top in place).
  // The module's seeding runs beside the first requests: a demo start sets it once that ended,
  // then flushes the disk once for the whole seeding; nothing waits for that task.
  std::jthread flushed;
  if (demoFlush) {
    flushed = std::jthread([f = std::move(demoFlush), docs = s.docs] {
      if (docs) docs->Settle();
      keepFreedMemory();
      if (auto st = f->finish(); !st) logf("demo: {}", st.error().detail);
    });
  } else {
    keepFreedMemory();
  }
  feederLocked.wait();
  listener.serve(std::move(served));
  // Written once the server answers: whoever reads it reaches a running server.
  writeInstance(dir, port, s.token);

  std::printf("%s\n", listeningLine(port, dir).c_str());
  if (c.nobrowser) std::printf("window: %s\n", launchURL(port, key).c_str());
  std::fflush(stdout);
  logf("start {} on 127.0.0.1:{} mock={}", appVersion, port, mockMode());

  Background bg;
  bg.tasks.emplace_back([&app](std::stop_token st) {
    if (!waitFor(st, std::chrono::milliseconds(300))) return;
    (void)getBridge(*app);
    (void)scan(*app);  // its outcome is kept in the cache; a failed set-up save is logged
  });
  // The stored peer key and phone code are opened here, off the start's path, as their first
  // use would (the cipher's set-up is a few milliseconds): one that does not open is replaced
  // and saved now, as the start did, and not by the first request that reads it.
  bg.tasks.emplace_back([peer = navHold(*app).nav->peer.get(),
                         phone = navHold(*app).nav->phone.get()](std::stop_token) {
    (void)phone->Status(peer->Config().staleH);
  });
  bg.tasks.emplace_back([](std::stop_token) { updCleanup(); });
  bg.tasks.emplace_back([](std::stop_token st) { updLoop(st); });
  bg.tasks.emplace_back([](std::stop_token st) { supportLoop(st); });
  bg.tasks.emplace_back([&s](std::stop_token st) { folderLoop(s, st); });
  // PAL4 is read in the background only for a real ship; palRoutes installed the copy of
  // each accepted read into the registers.
  const bool palLoop = !c.demo && !mockMode();
  if (palLoop) palGet().start();
  s.lastPing.store(wallMillis());

  if (!c.nobrowser && !openFirstWindow(s, c.updated)) {
    // No window could be opened: the address is the way in.
    std::printf("window: %s\n%s\n", launchURL(port, key).c_str(),
                noWindowHint(sysLang() == "ru").c_str());
    std::fflush(stdout);
  }

  const bool icon = trayStart(TrayHooks{
      .Open = [&s](const std::string& path) { openAction(s, path); },
      .Quit =
          [dir, &s] {
            srcEndBrowser(s);  // closed, not killed: its profile keeps the sign-in
            quitAction(dir);
          },
      .RuMenu = [] { return curUILang() == "ru"; },
  });
  if (icon) {
    logf("tray: on");
    bg.tasks.emplace_back([&app, &s](std::stop_token st) {
      trayWatch(
          *app,
          [&s] { return windowOpen(windowTracker().count(), s.lastPing.load(), wallMillis()); },
          st);
    });
  }

  const int sig = waitForExit(s, sigs, icon);
  logf("exit: {}", sig == 0 ? "idle" : signalName(sig));
  if (palLoop) palGet().stop();
  listener.stop();
  bg.stop();
  srcEndBrowser(s);
  joinScanTasks();
  joinFolderScanTask();
  if (s.docs) s.docs->Close();
  removeInstance(dir);
  return 0;
}

}  // namespace brinmar
