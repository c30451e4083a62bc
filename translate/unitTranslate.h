// The form translator. While the user's language (tavusr70.ini, section "语言设置", key
// "系统语言", default "CN") is exactly "EN" and a language file is loaded, every text of a
// form is taken from the language file when the file holds its key, and recorded into the
// file otherwise, under the very key where it will be found next time. So the first run over
// a form fills an existing, empty language file with a template of the form's own texts, and
// every later run shows the texts as edited there.
//
// Sections are the form's class name, and for components owned by a component other than a
// form the owner's section, a full stop and the owner's name. Keys are "Caption" and "Hint"
// for the form, else the component's name and ".Hint", ".Caption", ".Text", ".Items",
// ".Filter" or ".Title". Values hold every CR LF as backslash-n.
//
// The translator handles no errors: whatever the language file's layer raises (a read-only
// file in a recording run, for instance) reaches the code that asked for the translation.
// It never creates the language file.
#pragma once

#include <memory>
#include <string>

#include "platform/components.h"
#include "platform/ini.h"

namespace tav {

inline constexpr const char* kUserSettingsFileName = "tavusr70.ini";
inline constexpr const char* kLanguageFileName = "TAVKey70.lng";

class TTranslator : public TObject {
 public:
  // Reads the language from the user settings file beside the host program's executable.
  TTranslator();
  // The same, with the user settings file looked for in folder (ending in a separator).
  explicit TTranslator(const std::string& settingsFolder);
  ~TTranslator() override;
  TAV_CLASS_NAME(TTranslator)

  // Sets Language from the user settings file; a missing file, section or key gives "CN".
  void ReadLanguage();
  // Opens the named file as the language file when it exists; otherwise changes nothing.
  void LoadLanguageFile(const std::string& fileName);
  // Translates a form under its class name, when a language file is loaded.
  void TranslateForm(TCustomForm& form);
  // Applies or records the component's texts in section and walks what it owns.
  void TranslateComponent(TComponent& component, const std::string& section);
  // Records value under key in section and writes the file at once.
  void WriteDefault(const std::string& section, const std::string& key, const std::string& value);
  // Every backslash-n becomes CR LF.
  static std::string Unescape(const std::string& stored);
  // Every CR LF becomes backslash-n; a lone CR or LF stays.
  static std::string Escape(const std::string& text);

  const std::string& Language() const { return language_; }
  TIniFile* LanguageFile() const { return languageFile_.get(); }

 private:
  bool Active() const;
  std::unique_ptr<TIniFile> languageFile_;
  std::string language_;
  std::string settingsFolder_;
};

// The one translator of the library; the first call creates it.
TTranslator& Translator();
// Frees the translator, if there is one, with its language file (library unload).
void FreeTranslator();

// The translator's part of loading the library: creates the translator and loads the language
// file beside the host program's executable.
void LoadTranslatorAtLoadTime();
// The same with both files looked for in folder (ending in a separator).
void LoadTranslatorAtLoadTime(const std::string& folder);

}  // namespace tav
