// The file dialogs in each language the programs come with, with the
// language files of the program folder: the cancel button, the notice of a
// missing file and the question before a file is replaced, with its
// buttons, are in that language; sizes take no word that the number does not
// agree with; and no column of the list, nor a place beside it, shows its
// text cut while the dialog has room.

#include <gtest/gtest.h>

#include <filesystem>

#include "LangFiles.h"
#include "client/Languages.h"
#include "core/Language.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "platform/ui/TestSupport.h"

namespace {

struct TDialogWords {
    const char* File;
    const char* Cancel;
    const char* Yes;
    const char* No;
    const char* Replace;   // of "malý obrázek.bmp"
    const char* NotFound;  // of "chybí.bmp"
};

const TDialogWords kWords[] = {
    {"czech.lng", "Storno", "Ano", "Ne", "malý obrázek.bmp již existuje.\r\nChcete jej nahradit?",
     "chybí.bmp\r\nSoubor nebyl nalezen."},
    {"slovak.lng", "Zrušiť", "Áno", "Nie", "malý obrázek.bmp už existuje.\r\nChcete ho nahradiť?",
     "chybí.bmp\r\nSúbor nebol nájdený."},
    {"polish.lng", "Anuluj", "Tak", "Nie", "malý obrázek.bmp już istnieje.\r\nCzy chcesz go zastąpić?",
     "chybí.bmp\r\nNie znaleziono pliku."},
    {"german.lng", "Abbrechen", "Ja", "Nein",
     "malý obrázek.bmp existiert bereits.\r\nMöchten Sie die Datei ersetzen?",
     "chybí.bmp\r\nDie Datei wurde nicht gefunden."},
    {"english.lng", "Cancel", "Yes", "No", "malý obrázek.bmp already exists.\r\nDo you want to replace it?",
     "chybí.bmp\r\nFile not found."},
};

class TFileDialogLanguagesTest : public ::testing::TestWithParam<TDialogWords> {
protected:
    void SetUp() override {
        Folder = AnsiString(VEMLOR_TEST_OUTPUT) + "/lang/dialogs/" + GetParam().File + "/";
        std::filesystem::remove_all(SysFileName(Folder));
        ForceDirectories(Folder + "Lang");
        for (const AnsiString& name : LanguageNames())
            WriteFileAtomic(Folder + "Lang/" + name, ReadFileBytes(LanguageFolder() + name));
        // What a user keeps pictures in: a folder, files of a few kinds and
        // sizes, and names longer than the toolkit's own.
        Pictures = Folder + "Obrázky z dovolené/";
        ForceDirectories(Pictures + "Podsložka");
        WriteFileAtomic(Pictures + "malý obrázek.bmp", AnsiString(200, 'x'));
        WriteFileAtomic(Pictures + "obrázek z výletu.emf", AnsiString(1, 'x'));
        WriteFileAtomic(Pictures + "kresba.wmf", AnsiString(3 * 1024 * 1024 + 17, 'x'));
        SetProgramFolder(Folder);
        LoadLanguage(GetParam().File);
    }

    void TearDown() override {
        SetLang(nullptr);
        Application->SetToolkitLanguage("");
        SetFileKindTexts({});
        SetFileDialogTexts({});
        SetProgramFolder("");
    }

    AnsiString Folder;
    AnsiString Pictures;
};

AnsiString StripMnemonics(const AnsiString& Caption) {
    return StringReplace(Caption, "&", "", TReplaceFlags{rfReplaceAll});
}

AnsiString MessageOf(TForm* Form) {
    auto* label = dynamic_cast<TLabel*>(Form->FindComponent("MessageLabel"));
    return label ? label->Caption() : AnsiString();
}

AnsiString ButtonOf(TForm* Form, const char* Name) {
    auto* button = dynamic_cast<TButton*>(Form->FindComponent(Name));
    return button ? StripMnemonics(button->Caption()) : AnsiString();
}

TEST_P(TFileDialogLanguagesTest, SpeaksTheLanguageAndShowsEveryTextWhole) {
    const TDialogWords& words = GetParam();
    TSaveDialog save(nullptr);
    save.SetFilter("Obrázky (*.bmp;*.emf;*.wmf)|*.bmp;*.emf;*.wmf");
    save.SetInitialDir(Pictures);
    save.SetFileName("malý obrázek.bmp");
    save.SetOptions(save.Options() + TOpenOptions{ofOverwritePrompt});
    TModalAnswerer answers;
    answers.ActOnFile([&](TFileDialogView& d) {
        EXPECT_EQ(d.Names().size(), 4u);
        EXPECT_EQ(StripMnemonics(d.CancelCaption()), words.Cancel);
        const std::vector<AnsiString> small = d.Row("malý obrázek.bmp");
        const std::vector<AnsiString> one = d.Row("obrázek z výletu.emf");
        const std::vector<AnsiString> large = d.Row("kresba.wmf");
        ASSERT_EQ(small.size(), 4u);
        ASSERT_EQ(one.size(), 4u);
        ASSERT_EQ(large.size(), 4u);
        // Each picture's kind, as the desktop's file types name it.
        for (const auto* row : {&small, &one, &large}) EXPECT_FALSE((*row)[2].empty()) << (*row)[0];
        EXPECT_EQ(small[1], "200 B");
        EXPECT_EQ(one[1], "1 B");
        // Larger sizes in the units above, the number as the language writes it.
        EXPECT_TRUE(large[1] == "3,00 MiB" || large[1] == "3.00 MiB") << large[1];
        EXPECT_EQ(d.CutTexts(), std::vector<AnsiString>{});
        d.Accept();
    });
    answers.ClickButton("NoButton", [&](TForm* Form) {
        EXPECT_EQ(MessageOf(Form), words.Replace);
        EXPECT_EQ(ButtonOf(Form, "YesButton"), words.Yes);
        EXPECT_EQ(ButtonOf(Form, "NoButton"), words.No);
    });
    answers.ActOnFile([](TFileDialogView& d) { d.Cancel(); });
    EXPECT_FALSE(save.Execute());

    TOpenDialog open(nullptr);
    open.SetInitialDir(Pictures);
    open.SetOptions(open.Options() + TOpenOptions{ofFileMustExist});
    answers.ChooseFile("chybí.bmp");
    answers.ClickButton("OKButton", [&](TForm* Form) { EXPECT_EQ(MessageOf(Form), words.NotFound); });
    answers.ActOnFile([](TFileDialogView& d) { d.Cancel(); });
    EXPECT_FALSE(open.Execute());
    EXPECT_TRUE(answers.Unexpected().empty());
    EXPECT_EQ(answers.Pending(), 0);
}

INSTANTIATE_TEST_SUITE_P(Languages, TFileDialogLanguagesTest, ::testing::ValuesIn(kWords),
                         [](const ::testing::TestParamInfo<TDialogWords>& Info) {
                             return ChangeFileExt(Info.param.File, "");
                         });

}  // namespace
