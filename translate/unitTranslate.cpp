#include "translate/unitTranslate.h"

#include <vector>

#include "platform/files.h"

namespace tav {

namespace {

// ---------------------------------------------------------------------------------------
// The texts a rule reads and sets

template <class T>
bool Is(const TComponent& c) {
  return dynamic_cast<const T*>(&c) != nullptr;
}

template <class T>
T& As(TComponent& c) {
  return dynamic_cast<T&>(c);
}

struct TextKey {
  const char* suffix;
  std::string (*get)(TComponent&);
  void (*set)(TComponent&, const std::string&);
};

// A control's caption, an edit box's text and a memo's lines as one text are all the
// control's text.
std::string GetText(TComponent& c) { return As<TControl>(c).Text(); }
void SetText(TComponent& c, const std::string& v) { As<TControl>(c).SetText(v); }
std::string GetHint(TComponent& c) { return As<TControl>(c).Hint(); }
void SetHint(TComponent& c, const std::string& v) { As<TControl>(c).SetHint(v); }

template <class T>
std::string GetItems(TComponent& c) {
  return As<T>(c).Items().Text();
}
template <class T>
void SetItems(TComponent& c, const std::string& v) {
  As<T>(c).Items().SetText(v);
}

std::string GetFilter(TComponent& c) { return As<TOpenDialog>(c).Filter; }
void SetFilter(TComponent& c, const std::string& v) { As<TOpenDialog>(c).Filter = v; }
std::string GetTitle(TComponent& c) { return As<TOpenDialog>(c).Title; }
void SetTitle(TComponent& c, const std::string& v) { As<TOpenDialog>(c).Title = v; }

const TextKey kFormCaption{"Caption", GetText, SetText};
const TextKey kFormHint{"Hint", GetHint, SetHint};
const TextKey kHint{".Hint", GetHint, SetHint};
const TextKey kCaption{".Caption", GetText, SetText};
const TextKey kText{".Text", GetText, SetText};
const TextKey kFilter{".Filter", GetFilter, SetFilter};
const TextKey kTitle{".Title", GetTitle, SetTitle};
template <class T>
constexpr TextKey ItemsOf() {
  return {".Items", GetItems<T>, SetItems<T>};
}

// ---------------------------------------------------------------------------------------
// The component rules: the first row whose class the component is (or derives from) gives
// its keys, in this order. A derived class comes before its base (memo before edit box,
// bitmap button before push button); a save dialog is an open dialog and takes that row,
// whose keys are the same.

struct ComponentRule {
  bool (*matches)(const TComponent&);
  std::vector<TextKey> keys;
};

const std::vector<ComponentRule>& ComponentRules() {
  static const std::vector<ComponentRule> rules = {
      {Is<TLabel>, {kCaption}},
      {Is<TPageControl>, {}},
      {Is<TTabSheet>, {kCaption}},
      {Is<TMemo>, {kText}},
      {Is<TCustomEdit>, {kText}},
      {Is<TListBox>, {ItemsOf<TListBox>()}},
      {Is<TGroupBox>, {kCaption}},
      {Is<TCheckBox>, {kCaption}},
      {Is<TRadioGroup>, {kCaption, ItemsOf<TRadioGroup>()}},
      {Is<TBitBtn>, {kCaption}},
      {Is<TButton>, {kCaption}},
      {Is<TOpenDialog>, {kFilter, kTitle}},
      {Is<TSaveDialog>, {kFilter, kTitle}},
      {Is<TComboBox>, {kText, ItemsOf<TComboBox>()}},
  };
  return rules;
}

const ComponentRule* FirstMatchingRule(const TComponent& c) {
  for (const ComponentRule& rule : ComponentRules())
    if (rule.matches(c)) return &rule;
  return nullptr;
}

std::unique_ptr<TTranslator>& TheTranslator() {
  static std::unique_ptr<TTranslator> instance;
  return instance;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// TTranslator

TTranslator::TTranslator() : TTranslator(files::HostProgramFolder()) {}

TTranslator::TTranslator(const std::string& settingsFolder) : settingsFolder_(settingsFolder) {
  ReadLanguage();
}

TTranslator::~TTranslator() = default;

void TTranslator::ReadLanguage() {
  TIniFile settings(settingsFolder_ + kUserSettingsFileName);
  language_ = settings.ReadString("语言设置", "系统语言", "CN");
}

void TTranslator::LoadLanguageFile(const std::string& fileName) {
  if (!files::FileExists(fileName)) return;
  languageFile_ = std::make_unique<TIniFile>(fileName);
}

void TTranslator::TranslateForm(TCustomForm& form) {
  if (!languageFile_) return;
  TranslateComponent(form, form.ClassName());
}

bool TTranslator::Active() const { return languageFile_ && language_ == "EN"; }

namespace {

// The apply-or-record step for one text of a component.
void ApplyOrRecord(TTranslator& translator, TIniFile& file, const std::string& section,
                   const std::string& key, TComponent& c, const TextKey& text) {
  if (file.ValueExists(section, key)) {
    text.set(c, TTranslator::Unescape(file.ReadString(section, key, "")));
  } else {
    translator.WriteDefault(section, key, text.get(c));
  }
}

}  // namespace

void TTranslator::TranslateComponent(TComponent& c, const std::string& section) {
  if (!Active() || Is<TRadioButton>(c)) return;
  TIniFile& file = *languageFile_;

  std::string ownedSection;
  if (Is<TCustomForm>(c)) {
    ApplyOrRecord(*this, file, section, kFormCaption.suffix, c, kFormCaption);
    ApplyOrRecord(*this, file, section, kFormHint.suffix, c, kFormHint);
    ownedSection = section;
  } else {
    if (Is<TControl>(c)) ApplyOrRecord(*this, file, section, c.Name() + kHint.suffix, c, kHint);
    if (const ComponentRule* rule = FirstMatchingRule(c)) {
      for (const TextKey& text : rule->keys)
        ApplyOrRecord(*this, file, section, c.Name() + text.suffix, c, text);
    }
    ownedSection = section + "." + c.Name();
  }

  // The count is taken once, as the walk is defined; the bound check only keeps a component
  // that frees what it owns from sending the walk past the end.
  const std::size_t count = c.ComponentCount();
  for (std::size_t i = 0; i < count && i < c.ComponentCount(); ++i)
    TranslateComponent(*c.Components(i), ownedSection);
}

void TTranslator::WriteDefault(const std::string& section, const std::string& key,
                               const std::string& value) {
  if (!languageFile_) return;
  languageFile_->WriteString(section, key, Escape(value));
  languageFile_->UpdateFile();
}

std::string TTranslator::Escape(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
      out += "\\n";
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string TTranslator::Unescape(const std::string& stored) {
  std::string out;
  out.reserve(stored.size());
  for (std::size_t i = 0; i < stored.size(); ++i) {
    if (stored[i] == '\\' && i + 1 < stored.size() && stored[i + 1] == 'n') {
      out += "\r\n";
      ++i;
    } else {
      out += stored[i];
    }
  }
  return out;
}

// ---------------------------------------------------------------------------------------
// The one instance

TTranslator& Translator() {
  auto& instance = TheTranslator();
  if (!instance) instance = std::make_unique<TTranslator>();
  return *instance;
}

void FreeTranslator() { TheTranslator().reset(); }

void LoadTranslatorAtLoadTime(const std::string& folder) {
  auto& instance = TheTranslator();
  if (!instance) instance = std::make_unique<TTranslator>(folder);
  instance->LoadLanguageFile(folder + kLanguageFileName);
}

void LoadTranslatorAtLoadTime() {
  // The host program's folder, not this library's: the files belong to the installation.
  LoadTranslatorAtLoadTime(files::HostProgramFolder());
}

}  // namespace tav
