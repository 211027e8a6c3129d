// SPDX-License-Identifier: GPL-3.0-or-later
#include "xvfb.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

// Runs Xvfb, a tray and a window manager as silent child processes. Start comes first: it reads
// the display number from a pipe and sets DISPLAY, which later children inherit through environ. A
// pid of -1 means there is nothing to stop.
extern char** environ;

namespace {

pid_t Spawn(const std::vector<std::string>& args) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  // argv only borrows these buffers, so args must outlive the spawn call.
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  return rc == 0 ? pid : -1;
}

// Waits for the child to exit, leaving no zombie, then resets the pid so a repeated call, such as
// the destructor's after Stop, does nothing.
void Finish(pid_t& pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  int status = 0;
  ::waitpid(pid, &status, 0);
  pid = -1;
}

}  // namespace

XvfbServer::~XvfbServer() { Stop(); }

bool XvfbServer::Start(const std::string& screen) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  // Al servidor va solo el extremo de escritura; allí escribe el número de pantalla cuando ya escucha.
  ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
  server_ =
      Spawn({"Xvfb", "-displayfd", std::to_string(fds[1]), "-screen", "0", screen, "-nolisten", "tcp", "-noreset"});
  ::close(fds[1]);
  if (server_ < 0) {
    ::close(fds[0]);
    return false;
  }
  std::string number;
  pollfd p{fds[0], POLLIN, 0};
  // Reads up to the newline: "99\n" becomes ":99". The 15 s limit applies to each wait. With our
  // write end closed, an early Xvfb exit gives end of file instead of a hang.
  while (::poll(&p, 1, 15000) > 0) {
    char c;
    if (::read(fds[0], &c, 1) != 1 || c == '\n') break;
    number.push_back(c);
  }
  ::close(fds[0]);
  if (number.empty()) {
    Stop();
    return false;
  }
  display_ = ":" + number;
  ::setenv("DISPLAY", display_.c_str(), 1);
  ::setenv("QT_QPA_PLATFORM", "xcb", 1);
  return true;
}

bool XvfbServer::StartTray() {
  tray_ = Spawn({"trayer", "--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width", "96", "--height",
                 "28", "--transparent", "false", "--tint", "0x303030", "--SetDockType", "true"});
  // True means launched, not yet ready to take icons.
  return tray_ > 0;
}

void XvfbServer::StopTray() { Finish(tray_); }

bool XvfbServer::StartWindowManager() {
  windowManager_ = Spawn({"openbox", "--sm-disable"});
  return windowManager_ > 0;
}

// Clients end before the server they are connected to.
void XvfbServer::Stop() {
  StopTray();
  Finish(windowManager_);
  Finish(server_);
}
