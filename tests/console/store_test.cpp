// The settings file's text format, the store on a real file, the password
// protection and the deployment defaults: everything below the window.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "AtomicFile.h"
#include "ConfigPaths.h"
#include "DeploymentDefaults.h"
#include "IniText.h"
#include "PasswordProtection.h"
#include "PropertiesStore.h"
#include "ScratchDir.h"

namespace {

using Kind = PropertiesStore::Kind;

// Each case is checked in both directions. Backslash, line feed and tab are escaped, while double
// quotes and a carriage return are written as they are, inside the added outer quotes.
TEST(IniTextTest, TextValuesSurviveEncodeAndDecode) {
  struct Case {
    const char* name;
    QString clear;
    QString encoded;
  };
  const Case cases[] = {
      {"plain", "127.0.0.1", "\"127.0.0.1\""},
      {"empty", "", "\"\""},
      {"backslash", "C:\\data\\", "\"C:\\\\data\\\\\""},
      {"line feed", "a\nb", "\"a\\nb\""},
      {"tab", "a\tb", "\"a\\tb\""},
      {"quotes stay", "say \"hi\"", "\"say \"hi\"\""},
      {"backslash before n", "\\n", "\"\\\\n\""},
      {"carriage return stays raw", "a\r\nb", "\"a\r\\nb\""},
      {"chinese", QString::fromUtf8("快速方案"), QString::fromUtf8("\"快速方案\"")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(EncodeText(c.clear), c.encoded);
    EXPECT_EQ(DecodeText(c.encoded), c.clear);
  }
}

// Decoding leaves alone what it cannot read as an escape: an unknown escape, a lone trailing
// backslash, text without quotes, and a single quote character.
TEST(IniTextTest, DecodeKeepsWhatIsNotAnEscape) {
  EXPECT_EQ(DecodeText("\"a\\qb\""), "a\\qb");    // unknown escape
  EXPECT_EQ(DecodeText("\"ends\\\""), "ends\\");  // lone trailing backslash
  EXPECT_EQ(DecodeText("unquoted\\n"), "unquoted\\n");
  EXPECT_EQ(DecodeText("\""), "\"");
}

// Optional outer quotes are accepted, and so is the full int range. Empty, fractional, too large,
// hexadecimal and blank-prefixed texts give no value.
TEST(IniTextTest, WholeNumbers) {
  const std::pair<QString, std::optional<int>> cases[] = {
      {"0", 0},
      {"500", 500},
      {"-1", -1},
      {"\"12\"", 12},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"", std::nullopt},
      {"abc", std::nullopt},
      {"1.5", std::nullopt},
      {"2147483648", std::nullopt},
      {"0x10", std::nullopt},
      {"\"\"", std::nullopt},
      {"\" 5\"", std::nullopt},
  };
  for (const auto& [raw, expected] : cases) {
    EXPECT_EQ(DecodeWholeNumber(raw), expected) << raw.toStdString();
  }
}

TEST(IniTextTest, ParseSkipsDamagedLinesAndKeepsTheRest) {
  const QByteArray text =
      "\xEF\xBB\xBF"
      "orphan=before any section\r\n"
      "[Main]\r\n"
      "Version=2\r\n"
      "this line has no equals sign\n"
      "=no key\n"
      "[broken section\n"
      "; a comment=1\n"
      "[ Other ]\n"
      "Key = \"spaced\" \n"
      "Key=second wins nothing\n"
      "Url=a=b=c\n";
  // Expected result: only the two well-formed headers make sections, and "[ Other ]" is trimmed to
  // Other. Lookups ignore case, values are trimmed and keep everything after the first '=', and
  // the first Key in Other is the one that is kept.
  const IniDocument doc = IniDocument::Parse(text);
  ASSERT_EQ(doc.sections().size(), 2u);
  EXPECT_EQ(doc.Value("main", "VERSION"), "2");
  EXPECT_EQ(doc.Value("Other", "Key"), "\"spaced\"");
  EXPECT_EQ(doc.Value("Other", "Url"), "a=b=c");
  // A line before any section header is not attached to the first section that follows it.
  EXPECT_EQ(doc.Value("Main", "orphan"), std::nullopt);
  EXPECT_EQ(doc.Value("Other", "a comment"), std::nullopt);
}

class StoreTest : public ::testing::Test {
 protected:
  // One property of each kind; their order is the order of the value vectors passed to Save and
  // returned by Restore.
  std::vector<PropertiesStore::Property> kept_ = {
      {"LabeledEdit1", "Text", Kind::kText},
      {"LabeledEdit4", "Text", Kind::kSecretText},
      {"RadioGroup1", "ItemIndex", Kind::kWholeNumber},
  };
  ScratchDir dir_;
  // The key lives in the scratch user configuration folder, so each test starts with no key and
  // makes a fresh one.
  PasswordProtector protector_{dir_.user_config()};
  // A relative settings path, so the file lands in the scratch work folder.
  PropertiesStore store_{"Tarnwick.ini", kept_, &protector_};
};

TEST_F(StoreTest, WritesTheLayoutAndReadsItBack) {
  store_.Save({QString("a\\b\nc\td"), QString("pw"), 0});
  const std::string file = ScratchDir::Read("Tarnwick.ini");
  // Expected layout: a Main section with Version=2 comes first, sections are separated by a blank
  // line, each is named "<control>: TcxPropertiesStoreComponent", and the secret text begins with
  // "sodium:".
  EXPECT_EQ(file.rfind("[Main]\nVersion=2\n\n[LabeledEdit1: TcxPropertiesStoreComponent]\n"
                       "Text=\"a\\\\b\\nc\\td\"\n\n[LabeledEdit4: TcxPropertiesStoreComponent]\n"
                       "Text=\"sodium:",
                       0),
            0u)
      << file;
  EXPECT_NE(file.find("\n\n[RadioGroup1: TcxPropertiesStoreComponent]\nItemIndex=0\n"),
            std::string::npos);
  // The clear password must not appear in the file.
  EXPECT_EQ(file.find("pw\""), std::string::npos);

  const auto values = store_.Restore();
  ASSERT_EQ(values.size(), 3u);
  EXPECT_EQ(values[0], PropertiesStore::Value(QString("a\\b\nc\td")));
  EXPECT_EQ(values[1], PropertiesStore::Value(QString("pw")));
  EXPECT_EQ(values[2], PropertiesStore::Value(0));
}

TEST_F(StoreTest, UnusableEntriesAreLeftOutOthersRestored) {
  ScratchDir::Write("Tarnwick.ini",
                    "[LabeledEdit1: TcxPropertiesStoreComponent]\nText=\"host\"\n"
                    "[RadioGroup1: TcxPropertiesStoreComponent]\nItemIndex=\"one\"\n");
  const auto values = store_.Restore();
  EXPECT_EQ(values[0], PropertiesStore::Value(QString("host")));
  // Entries are judged one by one, so a missing section or a non-numeric value drops only that
  // value.
  EXPECT_EQ(values[1], std::nullopt);  // no entry
  EXPECT_EQ(values[2], std::nullopt);  // not a whole number
}

TEST_F(StoreTest, MissingOrUnreadableFileRestoresNothing) {
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(store_.Restore()[i], std::nullopt);
  // A directory with the file's name makes the read fail, and that case also restores nothing.
  std::filesystem::create_directory("Tarnwick.ini");  // exists but cannot be read as a file
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(store_.Restore()[i], std::nullopt);
}

TEST_F(StoreTest, FailedSaveKeepsTheOldFileAndLeavesNoTemporary) {
  store_.Save({QString("old"), QString("pw"), 1});
  const std::string before = ScratchDir::Read("Tarnwick.ini");

  // The key cannot be made: the configuration folder lies under a file.
  ScratchDir::Write(dir_.root() / "blocker", "");
  PasswordProtector blocked(dir_.root() / "blocker" / "tarnwick");
  PropertiesStore no_key("Tarnwick.ini", kept_, &blocked);
  EXPECT_THROW(no_key.Save({QString("new"), QString("pw"), 0}), std::runtime_error);

  // Wrong kinds are refused before anything is written.
  EXPECT_THROW(store_.Save({1, QString("pw"), 0}), std::runtime_error);
  // Too few values is refused in the same way as a value of the wrong kind.
  EXPECT_THROW(store_.Save({QString("new")}), std::runtime_error);

  EXPECT_EQ(ScratchDir::Read("Tarnwick.ini"), before);
  size_t entries = 0;
  // Only the settings file remains in the work folder, so the failed saves left no temporary file
  // behind.
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir_.work())) ++entries;
  EXPECT_EQ(entries, 1u);
}

TEST(AtomicFileTest, FailuresNameThePathAndTouchNothing) {
  ScratchDir dir;
  ScratchDir::Write("plain", "");
  try {
    // The parent "plain" is a regular file, so the write fails, and the message must contain the
    // path it was given.
    WriteFileAtomically("plain/Tarnwick.ini", "x", 0644, true);
    FAIL() << "expected a failure";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("plain/Tarnwick.ini"), std::string::npos) << e.what();
  }
  std::filesystem::create_directory("taken");  // rename cannot replace a directory
  EXPECT_THROW(WriteFileAtomically("taken", "x", 0644, true), std::runtime_error);
  EXPECT_TRUE(std::filesystem::is_directory("taken"));
  size_t entries = 0;
  for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(dir.work())) ++entries;
  // Only "plain" and "taken" remain, so no temporary file survived either failure.
  EXPECT_EQ(entries, 2u);
}

TEST(PasswordProtectorTest, KeyIsPrivateAndRoundTripWorks) {
  ScratchDir dir;
  PasswordProtector protector(dir.user_config());
  const QString secret = QString::fromUtf8("fedcba9876543210 密码");
  const QString a = protector.Protect(secret);
  const QString b = protector.Protect(secret);
  EXPECT_TRUE(PasswordProtector::IsProtected(a));
  EXPECT_NE(a, b);  // a fresh nonce each time
  EXPECT_FALSE(a.contains("fedcba"));
  EXPECT_EQ(protector.Unprotect(a), secret);

  struct stat st {};
  ASSERT_EQ(stat(dir.user_config().c_str(), &st), 0);
  // The key folder must be readable by its owner alone (0700), and the key file too (0600),
  // holding exactly 32 bytes.
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ASSERT_EQ(stat((dir.user_config() / "console.key").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);

  // A second instance (the next start) finds the same key.
  PasswordProtector again(dir.user_config());
  EXPECT_EQ(again.Unprotect(a), secret);
}

TEST(PasswordProtectorTest, WhatCannotBeOpenedGivesNothing) {
  ScratchDir dir;
  PasswordProtector mine(dir.user_config());
  PasswordProtector other(dir.root() / "other-user");
  const QString sealed = mine.Protect("secret");
  EXPECT_EQ(other.Unprotect("sodium:AAAA"), std::nullopt);  // no key at all
  other.Protect("x");                                       // now it has its own key
  QString tampered = sealed;
  // Flipping between 'A' and 'B' is guaranteed to change the character whatever it held.
  tampered[20] = tampered[20] == u'A' ? u'B' : u'A';  // inside the nonce

  // In order: a truncated sealed text, an empty payload, text that is not base64, the tampered
  // nonce, and a payload of 100 characters.
  const QString cases[] = {sealed.left(20), "sodium:", "sodium:!!not base64!!", tampered,
                           "sodium:" + QString(100, u'A')};
  for (const QString& stored : cases) {
    EXPECT_EQ(mine.Unprotect(stored), std::nullopt) << stored.toStdString();
  }
  EXPECT_EQ(other.Unprotect(sealed), std::nullopt);
  // Text without the "sodium:" prefix is returned unchanged, so clear passwords in existing files
  // are still read.
  EXPECT_EQ(mine.Unprotect("clear from an older file"), "clear from an older file");

  ScratchDir::Write(dir.root() / "short-key" / "console.key", "too short");
  PasswordProtector damaged(dir.root() / "short-key");
  // A key file of the wrong size opens nothing and makes Protect throw.
  EXPECT_EQ(damaged.Unprotect(sealed), std::nullopt);
  EXPECT_THROW(damaged.Protect("x"), std::runtime_error);
}

TEST(DeploymentDefaultsTest, UserFileFirstThenSystemDirsInOrder) {
  ScratchDir dir;
  // With no deployment file anywhere, source stays empty.
  EXPECT_TRUE(DeploymentDefaults::Load(ConfigPaths::FromEnvironment()).source.empty());

  // Only b holds a file, so its defaults are found even though a and a relative entry come before
  // it in the list.
  setenv(
      "XDG_CONFIG_DIRS",
      (dir.root() / "a").string().append(":relative:").append((dir.root() / "b").string()).c_str(),
      1);
  ScratchDir::Write(dir.root() / "b" / "tarnwick" / "deployment.ini",
                    "[Defaults]\nHostName=10.0.0.2\nPort=999\n");
  DeploymentDefaults d = DeploymentDefaults::Load(ConfigPaths::FromEnvironment());
  EXPECT_EQ(d.host_name, "10.0.0.2");
  EXPECT_EQ(d.port, "999");
  EXPECT_EQ(d.user_name, std::nullopt);

  ScratchDir::Write(dir.user_config() / "deployment.ini",
                    "[Defaults]\nHostName=127.0.0.1\nUserName=0123456789abcdef\n"
                    "Password=fedcba9876543210\ngarbage\n");
  d = DeploymentDefaults::Load(ConfigPaths::FromEnvironment());
  EXPECT_EQ(d.source, dir.user_config() / "deployment.ini");
  EXPECT_EQ(d.host_name, "127.0.0.1");
  EXPECT_EQ(d.port, std::nullopt);  // the user's file wins whole, it is not merged
  EXPECT_EQ(d.user_name, "0123456789abcdef");
  EXPECT_EQ(d.password, "fedcba9876543210");
}

TEST(ConfigPathsTest, FollowsTheXdgRules) {
  ScratchDir dir;
  // A relative XDG_CONFIG_HOME is not used, so config_home falls back under HOME; with
  // XDG_CONFIG_DIRS unset, the list is /etc/xdg alone.
  setenv("XDG_CONFIG_HOME", "relative/ignored", 1);
  unsetenv("XDG_CONFIG_DIRS");
  const std::string old_home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("HOME", "/home/someone", 1);
  const ConfigPaths paths = ConfigPaths::FromEnvironment();
  // HOME is put back straight after reading, because ScratchDir saves and restores only the two
  // XDG variables.
  setenv("HOME", old_home.c_str(), 1);
  EXPECT_EQ(paths.config_home, "/home/someone/.config");
  EXPECT_EQ(paths.UserDir(), "/home/someone/.config/tarnwick");
  ASSERT_EQ(paths.config_dirs.size(), 1u);
  EXPECT_EQ(paths.config_dirs[0], "/etc/xdg");
}

}  // namespace
