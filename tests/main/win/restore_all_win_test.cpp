// vorflux.exe --restore-all and --selftest's gate under Windows (Wine in CI).
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalog/catalog.hpp"
#include "engine/config.hpp"
#include "engine/engine.hpp"
#include "platform/win/win_ops.hpp"
#include "support/temp_dir.hpp"
#include "support/win/run.hpp"

namespace vorflux::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test a data folder of its own, which env() passes to the child, so the undo files and
// settings a test prepares are the ones vorflux.exe finds.
class WindowlessModes : public ::testing::Test {
 protected:
  std::map<std::wstring, std::wstring> env() const { return {{L"VORFLUX_DATA_DIR", dir_.path().wstring()}}; }
  TempDir dir_{"windowless"};
};

TEST_F(WindowlessModes, RestoreAllOnAnEmptyDataFolder) {
  RunResult r = run_program(L"vorflux.exe", {L"--restore-all"}, env());
  EXPECT_EQ(r.exit_code, 0u);
  EXPECT_EQ(r.out, "Every change was undone.\n");
  // Even with nothing to undo, the run has to leave a readable settings file behind.
  auto config = load_config(dir_.path());
  ASSERT_TRUE(config);
  EXPECT_EQ(config->preset, "none");
}

// Every registry value the persistent tweaks write, as found before the test.
struct SavedValue {
  // An empty value means that the registry value does not exist, which is a state to restore like
  // any other: by deleting.
  std::string key, name;
  std::optional<RegData> value;
};

// Works on the real registry in four steps: remember what is there, write a known starting state,
// apply the tweaks in this process, then let vorflux.exe undo them. The two processes share just
// the registry and the data folder, so a match at the end shows that the stored journal is enough
// to get back.
TEST_F(WindowlessModes, RestoreAllPutsTheRegistryBackExactly) {
  auto catalog = load_builtin_catalog();
  ASSERT_TRUE(catalog) << catalog.error();
  std::shared_ptr<SystemOps> ops = make_win_ops();

  std::vector<SavedValue> original;
  for (const Tweak& t : catalog->tweak) {
    if (t.scope != Scope::persistent) continue;
    for (const Action& a : t.actions) {
      std::string key, name;
      // Only the two action kinds that name a registry key and value are collected; the rest have
      // nothing to compare here.
      if (auto* r = std::get_if<action::Registry>(&a)) key = r->key, name = r->name;
      else if (auto* f = std::get_if<action::RegistryField>(&a)) key = f->key, name = f->name;
      else continue;
      auto v = ops->reg_read(key, name);
      ASSERT_TRUE(v) << v.error();
      original.push_back({key, name, *v});
    }
  }
  // Guards the loops below: with an empty or very short list they would pass without having
  // checked much.
  ASSERT_GE(original.size(), 6u);

  // A starting state with every form: missing, numbers, a field list with
  // other fields in it, raw bytes.
  std::vector<SavedValue> start = original;
  for (std::size_t i = 0; i < start.size(); ++i) {
    // The field list is matched by name first, whatever its position. Otherwise value 0 is made
    // missing, value 1 becomes three raw bytes of type 3 (REG_BINARY), and later ones get distinct
    // numbers, such as 43 for i = 3, so a mix-up between two values would show.
    SavedValue& s = start[i];
    if (s.name == "DirectXUserGlobalSettings") s.value = RegSz{"VRROptimizeEnable=0;SwapEffectUpgradeEnable=0;"};
    else if (i == 0) s.value = std::nullopt;
    else if (i == 1) s.value = RegRaw{3, {1, 2, 3}};
    else s.value = RegDword{static_cast<std::uint32_t>(40 + i)};
    Status put = s.value ? ops->reg_write(s.key, s.name, *s.value) : ops->reg_delete(s.key, s.name);
    ASSERT_TRUE(put) << put.error();
  }

  std::vector<std::string> applied;
  {
    // The inner block ends the engine before vorflux.exe opens the same folder.
    Engine engine = open_engine(*catalog, ops, dir_.path());
    for (const Tweak& t : catalog->tweak) {
      if (t.scope != Scope::persistent) continue;
      if (std::holds_alternative<tweak_states::Unavailable>(tweak_state(engine, t.id))) continue;
      // A tweak that fails to apply is left out without failing the test; the loop below names the
      // three that have to be among the applied ones.
      if (apply_tweak(engine, t.id)) applied.push_back(t.id);
    }
  }
  for (const char* id : {"game_mode_on", "game_dvr_off", "mpo_off"}) {
    EXPECT_NE(std::find(applied.begin(), applied.end(), id), applied.end()) << id;
  }

  int changed = 0;
  // Each comparison adds 0 or 1. Without a minimum of changed values, the restore could pass by
  // having nothing to do.
  for (const SavedValue& s : start) changed += ops->reg_read(s.key, s.name) != Result<std::optional<RegData>>{s.value};
  EXPECT_GE(changed, 4);

  RunResult r = run_program(L"vorflux.exe", {L"--restore-all"}, env());
  EXPECT_EQ(r.exit_code, 0u) << r.out;
  EXPECT_EQ(r.out, "Every change was undone.\n");
  // The comparison is with the prepared state, not with the machine's own values, since the
  // prepared state is what the tweaks found.
  for (const SavedValue& s : start) {
    auto now = ops->reg_read(s.key, s.name);
    ASSERT_TRUE(now) << now.error();
    EXPECT_EQ(*now, s.value) << s.key << "\\" << s.name;
  }

  // Puts the machine's own values back, deleting those that did not exist before the test.
  for (const SavedValue& s : original) {
    (void)(s.value ? ops->reg_write(s.key, s.name, *s.value) : ops->reg_delete(s.key, s.name));
  }
}

// Undo records that could not be read were not undone: the run says so and
// fails instead of reporting that every change was undone.
TEST_F(WindowlessModes, RestoreAllReportsUndoFilesItCouldNotRead) {
  // The two files fail in different ways: a folder named session.json is reported as unreadable
  // under its own name, while the broken JSON in per_game.json is set aside under a new one.
  fs::create_directories(dir_ / "session.json");  // found, but not readable as a file
  put_file(dir_ / "per_game.json", "{\"entries\": [");
  RunResult r = run_program(L"vorflux.exe", {L"--restore-all"}, env());
  EXPECT_EQ(r.exit_code, 1u) << r.out;
  std::string aside;
  for (const auto& e : fs::directory_iterator(dir_.path()))
    if (e.path().filename().string().starts_with("per_game.json.corrupt-")) aside = e.path().filename().string();
  ASSERT_FALSE(aside.empty()) << r.out;
  const std::string first = "could not restore: cannot read session.json: ";
  EXPECT_TRUE(r.out.starts_with(first)) << r.out;
  const std::string second = "could not restore: per_game.json could not be read and was set aside as " + aside + "\n";
  EXPECT_TRUE(r.out.ends_with(second)) << r.out;
  // Exactly two lines: the missing journal is not an error, and the success line must not follow
  // the failures.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
  EXPECT_EQ(file_text(dir_ / aside), "{\"entries\": [");
}

TEST_F(WindowlessModes, RestoreAllRefusesWhileAnInstanceRuns) {
  ASSERT_TRUE(save_config(dir_.path(), default_config()));
  const std::string settings = file_text(dir_ / "config.json");
  // Stands in for a running program: the named mutex exists as long as a handle to it is open, so
  // this one is closed only after the child has ended. Nobody needs to own it, hence FALSE.
  HANDLE mutex = CreateMutexW(nullptr, FALSE, L"Local\\Vorflux.SingleInstance");
  ASSERT_NE(mutex, nullptr);
  RunResult r = run_program(L"vorflux.exe", {L"--restore-all"}, env());
  CloseHandle(mutex);
  EXPECT_EQ(r.exit_code, 1u);
  EXPECT_EQ(r.out, "Vorflux is running; use Restore all in its window or quit it first\n");
  EXPECT_EQ(file_text(dir_ / "config.json"), settings);
  // The refusal has to come before the data folder is used, so no journal may appear.
  EXPECT_FALSE(fs::exists(dir_ / "journal.json"));
}

TEST_F(WindowlessModes, SelftestWithoutTheGateRefuses) {
  const fs::path report = fs::current_path() / "vorflux-selftest.log";
  // A report left by an earlier run would make the check below fail for the wrong reason.
  fs::remove(report);
  // None of these is exactly "1": one is empty, one has a trailing blank, one is a word. CI is
  // emptied as well, because on a build machine it would open the gate by itself.
  for (const wchar_t* value : {L"", L"1 ", L"true"}) {
    auto vars = env();
    vars[L"CI"] = L"";
    vars[L"VORFLUX_SELFTEST"] = value;
    RunResult r = run_program(L"vorflux.exe", {L"--selftest"}, vars);
    EXPECT_EQ(r.exit_code, 2u);
    EXPECT_EQ(r.out,
              "--selftest changes real system settings and is meant for throwaway test machines.\n"
              "It only runs on CI, or with the environment variable VORFLUX_SELFTEST=1.\n");
    EXPECT_FALSE(fs::exists(report));
  }
}

// A fatal failure names its place relative to the source root and gives the
// system's text as it is, without debug quotes.
TEST_F(WindowlessModes, FatalReportNamesTheSourcePlaceAndThePlainSystemText) {
  const fs::path work = dir_ / "work";
  fs::create_directories(work / "vorflux-selftest.log");  // a folder where the report goes
  const fs::path before = fs::current_path();
  // The report is created in the current folder, so the test moves to one where a folder already
  // has that name. It moves back right after the run, before any check can leave the test early.
  fs::current_path(work);
  auto vars = env();
  // Opens the gate, so that the run gets as far as creating its report.
  vars[L"CI"] = L"true";
  RunResult r = run_program(L"vorflux.exe", {L"--selftest"}, vars);
  fs::current_path(before);
  EXPECT_NE(r.exit_code, 0u);
  const std::string head = "crashed: src/selftest/selftest.cpp:";
  EXPECT_TRUE(r.out.starts_with(head)) << r.out;
  const std::size_t text = r.out.find(":\ncreate vorflux-selftest.log: ");
  ASSERT_NE(text, std::string::npos) << r.out;
  // 31 is the length of the text searched for above, counting its line break, so what remains is
  // the system's message alone. Both numbers change together if that wording changes.
  const std::string system_text = r.out.substr(text + 31);
  EXPECT_FALSE(system_text.empty()) << r.out;
  EXPECT_NE(system_text.front(), '"') << r.out;
  EXPECT_TRUE(system_text.ends_with(".\n")) << r.out;
  const std::string log = file_text(dir_ / "vorflux.log");
  // The log has to carry the same report as the output, after the bracket that closes the line's
  // prefix.
  EXPECT_NE(log.find("] " + head), std::string::npos) << log;
}

}  // namespace
}  // namespace vorflux::testing
