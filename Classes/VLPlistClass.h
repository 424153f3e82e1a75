#pragma once
// VLPlistClass: the one store of the game's data tables. A table is an array of rows
// (dictionaries) that each carry an integer "id", loaded by name from the application package
// ("N.dat" enciphered, else "N.plist" plain; "N_old" in recovery mode) or, for the tables that are
// refreshed per application version, from a newer copy downloaded from the static-content host
// and promoted into the documents folder's "plist" folder.
//
// The item master, foods and levels are looked up by id through caches built once; "Chara" and
// "Invitation" are kept after their first load; every other table is read anew at each request
// (callers that read one often hold its rows themselves). While the game starts, a file read
// ahead (TableReadAhead) answers for itself as long as it is unchanged.
//
// Downloads are judged before they are promoted: the reply must be HTTP 200, the file the one this
// download wrote (never a leftover of an earlier run), a valid table, and newer (a higher last
// "id") than the copy in use, read the same way the loader reads it.

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Data/DataTableSource.h"
#include "NKOurlDownload.h"
#include "foundation/Settings.h"
#include "foundation/Value.h"

class UserData;

class VLPlistClass : public DataTableSource, private NKOUrlDownloadDelegate {
 public:
  // Where the store reads and writes, and how it reaches the static-content host.
  struct Options {
    // The application package; empty: the engine's resource search paths.
    std::filesystem::path packageDir;
    std::filesystem::path documentsDir;   // holds the "plist" folder of promoted downloads
    std::filesystem::path temporaryDir;   // receives downloads in flight
    std::string staticHost;               // origin of the static-content host
    std::string bundleVersion;
    fnd::Secret cipherKey;
    fnd::URLSession* session = nullptr;   // the shared session when null
    // The player's record (recovery, tutorial and debug switches); defaults when it gives null.
    std::function<UserData*()> record;
    // From the settings and the program's folders; the application gives the record.
    static Options fromSettings();
  };

  // The tables refreshed from the static-content host, with their download tags.
  static constexpr const char* kRefreshedTables[] = {"Sales", "Invitation", "DecoRoulette", "event"};

  VLPlistClass();
  explicit VLPlistClass(Options options);
  ~VLPlistClass() override;
  VLPlistClass(const VLPlistClass&) = delete;
  VLPlistClass& operator=(const VLPlistClass&) = delete;

  // A table's rows, read anew; nothing when no valid file holds it.
  std::optional<fnd::Array> loadPlistArray(std::string_view name);
  // The same for the player object's lookups: an empty array when the table cannot be loaded.
  fnd::Array getPlistArray(std::string_view name) override;
  // The picture-book texts in a language ("ja", "en" ...), the English ones when missing.
  std::optional<fnd::Array> bookPlistArray(std::string_view languagePrefix);

  // Id lookups; a null value for an unknown id or a missing column.
  fnd::Value getMarketkeyvalueByID(int id, std::string_view key) override;
  fnd::Value getMarketkeyDictionaryByID(int id);
  fnd::Value getFoodMirelkeyvalueByID(int id, std::string_view key);
  fnd::Value getXpDictionaryByID(int level);
  fnd::Value getLvXpkeyvalueByID(int level, std::string_view key);
  // "HeartsMirel" is read anew; the first row with the id answers.
  fnd::Value getJewelkeyvalueByID(int id, std::string_view key);
  // The first row of `rows` whose "id" is `id`, or null.
  static fnd::Value getDictionaryInNSArrayById(int id, const fnd::Array& rows);

  const fnd::Array& charaPlistCache();
  const fnd::Array& invitationPlistCache();
  // The item cache as built so far (null until first built).
  const fnd::Dict* marketPlistCashe() const { return marketPlistCashe_ ? &*marketPlistCashe_ : nullptr; }
  void resetPlistCashe();

  // Refreshing: clear the temporary files, then download the four tables.
  void temporaryClear();
  void deletePlistInTemp(std::string_view name, int tag = 0);
  void downloadPlists();
  void downloadPlist(std::string_view name, int tag);
  // Promotes the temporary file of a table when it is a valid, newer table.
  void copyPlist(std::string_view name, int tag = 1);
  // Downloads still running.
  size_t downloadsInFlight() const { return downloads_.size(); }

  // The URL a refreshed table is downloaded from.
  std::string plistUrl(std::string_view name) const;
  std::filesystem::path storedPath(std::string_view name) const;
  std::filesystem::path temporaryPath(std::string_view name) const;

  // Fills the engine's frame and animation caches with the named animations the game plays.
  void animationCashMake();
  // Starts reading the sheets of those animations on background threads (the engine's caches
  // read ahead), for the launch's animationCashMake.
  static void prefetchAnimationSheets();

  // The rows of a table file: enciphered, else plain; nothing when short or not an array.
  std::optional<fnd::Array> readTableFile(const std::filesystem::path& path) const;
  // Starts reading the files of these tables on a background thread (TableReadAhead): a start
  // names the tables it is sure to read before it needs them.
  void readAhead(const std::vector<std::string>& names) const;
  // The same for the store the application makes (the package's tables, the documents folder's
  // stored copies, the table key of the settings), before it is made.
  static void readAheadForLaunch(const std::vector<std::string>& names);

  // Why the downloaded rows of a refreshed table are not taken (they pay beyond their bounds, hold
  // a number that is not finite, a negative length of time or an id that names no row), or
  // nothing when they are.
  std::optional<std::string> whyRefused(const std::string& name, const fnd::Array& rows);

 private:
  void nkoDownloadDidFinish(NKOurlDownload* downloader) override;
  void nkoDownload(NKOurlDownload* downloader, const NKOException& didCancelBecauseOf) override;
  void nkoDownload(NKOurlDownload* downloader, const fnd::URLError& didFailWithError) override;
  using NKOUrlDownloadDelegate::nkoDownload;

  std::optional<std::filesystem::path> packagePath(const std::string& file) const;
  void promote(const std::string& name, const std::filesystem::path& downloaded);
  int64_t currentLastId(const std::string& name) const;
  void finished(NKOurlDownload* downloader);
  const fnd::Dict& idCache(std::optional<fnd::Dict>& cache, std::string_view table);
  fnd::Dict buildIdCache(std::string_view table);
  bool recoveryMode() const;
  bool tutorialFinished() const;
  bool debugMode() const;

  Options options_;
  std::optional<fnd::Dict> marketPlistCashe_, lvxpPlistCashe_, foodPlistCashe_;
  std::optional<fnd::Array> charaPlistCache_, invitationPlistCache_;
  // Each running download with the table it fetches (the name comes from our request, never
  // from the file name the server suggests).
  std::map<NKOurlDownload*, std::pair<fnd::RefPtr<NKOurlDownload>, std::string>> downloads_;
};
