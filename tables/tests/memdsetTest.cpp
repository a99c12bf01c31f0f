// The record store: cursor, posting, deleting, record ids, value storage.

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "platform/classes/TypInfo.h"
#include "platform/rtl/DateUtils.h"
#include "tables/tests/TableFixture.h"

#ifdef VEMLOR_ASAN
#include <sanitizer/asan_interface.h>
#endif

namespace {

// A field of type ftBytes with a fixed four-byte size. The table refuses this type when it opens,
// so the first test uses it to make Open fail.
class TBytesField : public TField {
public:
    explicit TBytesField(TComponent* owner) : TField(owner) { SetDataType(ftBytes); }
    int DataSize() const override { return 4; }
};

// Walks the cursor from First to Eof and collects each Jmeno. The result therefore follows the
// current sort and filter, and the cursor is left at Eof.
std::vector<AnsiString> Names(TMemData* t) {
    std::vector<AnsiString> names;
    for (t->First(); !t->Eof(); t->Next()) names.push_back(t->FieldByName("Jmeno")->AsString());
    return names;
}

}  // namespace

// Open must throw an EDatabaseError whose message names the refused field. The failed open must
// not leave the table active.
TEST(TMemDataTest, UnsupportedFieldTypeKeepsTheTableClosed) {
    auto h = MakeGroups();
    AddField<TBytesField>(h->Owner.get(), h->Table, "Surova");
    try {
        h->Table->Open();
        FAIL() << "opened";
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Unsupported field type: Surova");
    }
    EXPECT_FALSE(h->Table->Active());
}

// With no records, RecNo is 0 and Bof and Eof are both true. Next and Last do not throw and stay
// at the end. A field read from the empty buffer is null.
TEST(TMemDataTest, EmptyTableHasNoRecordsAndEveryFetchIsAtTheEnd) {
    auto h = MakeGroups();
    h->Table->Open();
    EXPECT_EQ(h->Table->RecNo(), 0);
    EXPECT_EQ(h->Table->RecordCount(), 0);
    EXPECT_TRUE(h->Table->Eof());
    EXPECT_TRUE(h->Table->Bof());
    EXPECT_TRUE(h->Table->IsEmpty());
    h->Table->Next();
    h->Table->Last();
    EXPECT_TRUE(h->Table->Eof());
    EXPECT_TRUE(h->Table->FieldByName("ID")->IsNull());
    EXPECT_EQ(h->Table->MemFields()->StoredRecordCount(), 0);
}

// RecId is field 0, hidden, and its component name is the table name followed by the field name.
// Ids count from 1. After record 10 is deleted, the next append gets 11, not 10. Close and Open
// reset the counter, so the first record appended after reopening is 1 again.
TEST(TMemDataTest, RecIdIsTheHiddenFirstFieldAndNumbersRecordsWithoutReuse) {
    auto h = MakeGroups();
    TField* recId = h->Table->Fields()[0];
    EXPECT_EQ(recId->FieldName(), "RecId");
    EXPECT_EQ(recId->Name(), "SkupinyRecId");
    EXPECT_FALSE(recId->Visible());
    h->Table->Open();
    for (int i = 1; i <= 10; ++i) AppendGroup(h->Table, i, "G" + IntToStr(i), i);
    std::vector<int> ids;
    for (h->Table->First(); !h->Table->Eof(); h->Table->Next()) ids.push_back(recId->AsInteger());
    EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    h->Table->Last();
    h->Table->Delete();
    AppendGroup(h->Table, 11, "G11", 11);
    EXPECT_EQ(recId->AsInteger(), 11);
    // Reopening starts a new life.
    h->Table->Close();
    h->Table->Open();
    AppendGroup(h->Table, 1, "G1", 1);
    EXPECT_EQ(recId->AsInteger(), 1);
}

// The cursor is on C at position 2, so Insert puts B at position 2, before C. Insert at First puts
// "0" ahead of A. Append always adds after the last record, giving 0, A, B, C, D.
TEST(TMemDataTest, InsertGoesBeforeTheCurrentRecordAndAppendAfterTheLast) {
    auto h = MakeGroups();
    h->Table->Open();
    AppendGroup(h->Table, 1, "A", 0);
    AppendGroup(h->Table, 3, "C", 0);
    h->Table->First();
    h->Table->Next();
    h->Table->Insert();
    h->Table->FieldByName("Jmeno")->SetAsString("B");
    h->Table->Post();
    EXPECT_EQ(h->Table->RecNo(), 2);
    h->Table->First();
    h->Table->Insert();
    h->Table->FieldByName("Jmeno")->SetAsString("0");
    h->Table->Post();
    AppendGroup(h->Table, 4, "D", 0);
    EXPECT_EQ(Names(h->Table), (std::vector<AnsiString>{"0", "A", "B", "C", "D"}));
    EXPECT_EQ(h->Table->RecordCount(), 5);
}

// Cancel brings back the stored value after an edit and drops an appended record that was never
// posted. Either way the state returns to dsBrowse.
TEST(TMemDataTest, CancelDropsTheEditAndTheInsert) {
    auto h = MakeGroups();
    h->Table->Open();
    AppendGroup(h->Table, 1, "A", 0);
    h->Table->Edit();
    h->Table->FieldByName("Jmeno")->SetAsString("Z");
    h->Table->Cancel();
    EXPECT_EQ(h->Table->FieldByName("Jmeno")->AsString(), "A");
    h->Table->Append();
    h->Table->Cancel();
    EXPECT_EQ(h->Table->RecordCount(), 1);
    EXPECT_EQ(h->Table->State(), dsBrowse);
}

// Deleting the last of records 1, 2, 3 moves the cursor to record 2, the new last, at RecNo 2.
// Deleting the first of records 1 and 2 moves it to the record that followed. Deleting the only
// record leaves the table empty, and one more Delete throws.
TEST(TMemDataTest, DeletingTheLastRecordMovesToTheNewLast) {
    auto h = MakeGroups();
    h->Table->Open();
    for (int i = 1; i <= 3; ++i) AppendGroup(h->Table, i, "G" + IntToStr(i), i);
    h->Table->Last();
    h->Table->Delete();
    EXPECT_EQ(h->Table->FieldByName("ID")->AsInteger(), 2);
    EXPECT_EQ(h->Table->RecNo(), 2);
    h->Table->First();
    h->Table->Delete();
    EXPECT_EQ(h->Table->FieldByName("ID")->AsInteger(), 2);
    h->Table->Delete();
    EXPECT_TRUE(h->Table->IsEmpty());
    EXPECT_THROW(h->Table->Delete(), EDatabaseError);
}

// With three records, RecNo 0 and RecNo 4 are out of range and are ignored. The cursor stays on
// record 2. AfterScroll fires once for the real move and not when SetRecNo targets the current
// position.
TEST(TMemDataTest, RecNoOutOfRangeLeavesTheCursor) {
    auto h = MakeGroups();
    h->Table->Open();
    for (int i = 1; i <= 3; ++i) AppendGroup(h->Table, i, "G" + IntToStr(i), i);
    int scrolls = 0;
    h->Table->AfterScroll = [&](TDataSet*) { ++scrolls; };
    h->Table->SetRecNo(2);
    EXPECT_EQ(h->Table->FieldByName("ID")->AsInteger(), 2);
    EXPECT_EQ(scrolls, 1);
    h->Table->SetRecNo(0);
    h->Table->SetRecNo(4);
    EXPECT_EQ(h->Table->RecNo(), 2);
    h->Table->SetRecNo(2);
    EXPECT_EQ(scrolls, 1) << "no scroll when the position does not change";
}

// Bookmarks compare by stored position, so record 2 against record 4 gives -1 and the reverse
// gives 1. An empty bookmark sorts after any real one, and two empty bookmarks are equal. Deleting
// a record invalidates only its own bookmark. Going to the dead bookmark throws a message prefixed
// with the table name.
TEST(TMemDataTest, BookmarksFollowRecordsAndDieWithThem) {
    auto h = MakeGroups();
    h->Table->Open();
    for (int i = 1; i <= 5; ++i) AppendGroup(h->Table, i, "G" + IntToStr(i), i);
    h->Table->SetRecNo(2);
    TBookmark second = h->Table->GetBookmark();
    h->Table->SetRecNo(4);
    TBookmark fourth = h->Table->GetBookmark();
    EXPECT_EQ(h->Table->CompareBookmarks(second, fourth), -1);
    EXPECT_EQ(h->Table->CompareBookmarks(fourth, second), 1);
    EXPECT_EQ(h->Table->CompareBookmarks(TBookmark(), second), 1);
    EXPECT_EQ(h->Table->CompareBookmarks(TBookmark(), TBookmark()), 0);
    h->Table->GotoBookmark(second);
    EXPECT_EQ(h->Table->FieldByName("ID")->AsInteger(), 2);
    h->Table->Delete();
    EXPECT_FALSE(h->Table->BookmarkValid(second));
    EXPECT_TRUE(h->Table->BookmarkValid(fourth));
    try {
        h->Table->GotoBookmark(second);
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Skupiny: Bookmark not found");
    }
}

// A field write while in browse state throws. Once ReadOnly is set, both Edit and Append are
// refused.
TEST(TMemDataTest, WritingOutsideEditModeIsRefused) {
    auto h = MakeGroups();
    h->Table->Open();
    AppendGroup(h->Table, 1, "A", 0);
    try {
        h->Table->FieldByName("Jmeno")->SetAsString("B");
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.Message(), "Skupiny: Dataset not in edit or insert mode");
    }
    h->Table->SetReadOnly(true);
    EXPECT_THROW(h->Table->Edit(), EDatabaseError);
    EXPECT_THROW(h->Table->Append(), EDatabaseError);
}

// The holder's table has only the hidden RecId and W, so W is FieldAt(1) in storage. WideValue(0)
// reads the first stored record directly.
TEST(TMemDataTest, WideStringsAreValuesNotSharedReferences) {
    auto h = std::make_unique<TTableHolder>();
    auto* wide = AddField<TWideStringField>(h->Owner.get(), h->Table, "W", 20);
    h->Table->Open();
    h->Table->Append();
    wide->SetAsWideString(u"první");
    h->Table->Post();
    h->Table->Append();
    wide->SetAsWideString(u"druhý");
    h->Table->Post();

    // A null write in the buffer leaves the stored value alone until posted.
    h->Table->First();
    // Clear only nulls the edit buffer. Cancel then shows that the stored value was never touched,
    // both through the field and through storage.
    h->Table->Edit();
    wide->Clear();
    EXPECT_TRUE(wide->IsNull());
    h->Table->Cancel();
    EXPECT_EQ(wide->AsWideString(), u"první");
    EXPECT_EQ(h->Table->MemFields()->FieldAt(1)->WideValue(0), u"první");

    // Changing one record never shows in another.
    h->Table->Edit();
    wide->SetAsWideString(u"změna");
    h->Table->Post();
    h->Table->Next();
    EXPECT_EQ(wide->AsWideString(), u"druhý");
    // Posting a null into the second record must not affect the first, which still reads "změna"
    // as a wide string and as a narrow string.
    h->Table->Edit();
    wide->Clear();
    h->Table->Post();
    EXPECT_TRUE(wide->IsNull());
    h->Table->First();
    EXPECT_EQ(wide->AsWideString(), u"změna");
    EXPECT_EQ(wide->AsString(), "změna");
}

// A memo that was never written reads as null and as an empty string. A memo change cancelled
// after a post restores the posted text. DisplayText shows the "(MEMO)" marker, not the content.
TEST(TMemDataTest, BlobsLiveBesideTheRecordAndCancelRestoresThem) {
    auto h = std::make_unique<TTableHolder>();
    auto* memo = AddField<TMemoField>(h->Owner.get(), h->Table, "Text");
    auto* name = AddField<TStringField>(h->Owner.get(), h->Table, "Jmeno", 10);
    h->Table->Open();
    h->Table->Append();
    name->SetAsString("bez textu");
    h->Table->Post();
    EXPECT_TRUE(memo->IsNull());
    EXPECT_EQ(memo->AsString(), "");
    h->Table->Edit();
    memo->SetAsString("uložený text");
    h->Table->Post();
    h->Table->Edit();
    memo->SetAsString("rozepsaný");
    h->Table->Cancel();
    EXPECT_EQ(memo->AsString(), "uložený text");
    EXPECT_EQ(memo->DisplayText(), "(MEMO)");
}

// Storage columns follow the table's field order: RecId at 0, ID at 1, Jmeno at 2. ValuePtr takes
// a zero-based stored record index, so ValuePtr(1) is the "Osm" row, read here as a terminated
// string.
TEST(TMemDataTest, DirectStorageAccessReadsValuesInPlace) {
    auto h = MakeGroups();
    h->Table->Open();
    AppendGroup(h->Table, 7, "Sedm", 1);
    AppendGroup(h->Table, 8, "Osm", 2);
    TMemFields* s = h->Table->MemFields();
    ASSERT_EQ(s->StoredRecordCount(), 2);
    EXPECT_TRUE(s->FieldAt(0)->IsRecId());
    const TMemField* jmeno = s->FieldAt(2);
    EXPECT_EQ(jmeno->Field()->FieldName(), "Jmeno");
    EXPECT_STREQ(reinterpret_cast<const char*>(jmeno->ValuePtr(1)), "Osm");
    Integer id;
    // memcpy reads the four bytes of the Integer without assuming that the slot is aligned for an
    // Integer.
    std::memcpy(&id, s->FieldAt(1)->ValuePtr(0), 4);
    EXPECT_EQ(id, 7);
    // The expected record size is the sum of four column slots: RecId, ID, Jmeno and Poradi. Each
    // integer slot is 5 bytes, one more than the 4 bytes copied for ID above.
    EXPECT_EQ(s->RecordSize(), 5 + 22 + 5 + 5);
}

TEST(TMemDataTest, ManyRecordsAppendedAndDeletedKeepTheirOwnValues) {
    // Enough records that their images fill blocks of huge pages and the
    // record list outgrows the heap; the images of deleted records go to the
    // records appended after them.
    auto h = MakeGroups();
    TMemData* t = h->Table;
    t->Open();
    // The IDs run from 0 to 11999, and record n holds ID n-1. SetRecNo(12000 - 900 + 1 = 11101)
    // lands on ID 11100.
    constexpr int kRows = 12000, kGone = 300, kNew = 100;
    for (int i = 0; i < kRows; ++i) AppendGroup(t, i, "skupina " + std::to_string(i), i);
    t->SetRecNo(kRows - 3 * kGone + 1);
    // After Delete the cursor is on the following record, so two Nexts skip two survivors. Each
    // pass deletes one record in three: IDs 11100, 11103, and so on up to 11997.
    for (int i = 0; i < kGone; ++i) {
        t->Delete();
        t->Next();
        t->Next();
    }
    // The new records set only ID. If a recycled image kept old bytes, the checks below would find
    // a non-null Jmeno or Poradi.
    for (int i = 0; i < kNew; ++i) {
        t->Append();
        t->FieldByName("ID")->SetAsInteger(kRows + i);
        t->Post();
    }
    int count = 0;
    std::set<int> added;
    for (t->First(); !t->Eof(); t->Next(), ++count) {
        const int id = t->FieldByName("ID")->AsInteger();
        if (id >= kRows) {
            added.insert(id);
            ASSERT_TRUE(t->FieldByName("Jmeno")->IsNull()) << id;
            ASSERT_TRUE(t->FieldByName("Poradi")->IsNull()) << id;
            continue;
        }
        // This is the same rule as the deletion loop: any ID of at least 11100 that lies a
        // multiple of 3 above it must be gone.
        ASSERT_FALSE(id >= kRows - 3 * kGone && (id - (kRows - 3 * kGone)) % 3 == 0) << id << " was deleted";
        ASSERT_EQ(t->FieldByName("Jmeno")->AsString(), "skupina " + std::to_string(id));
        ASSERT_EQ(t->FieldByName("Poradi")->AsInteger(), id);
    }
    // The expected count is 12000 - 300 + 100 = 11800. The set of added IDs must hold 100 values,
    // so no two new records collapsed into one.
    EXPECT_EQ(count, kRows - kGone + kNew);
    EXPECT_EQ(added.size(), static_cast<std::size_t>(kNew)) << "each new record has an image of its own";
}

// Record takes a zero-based storage index, so Record(1) is the image that SetRecNo(2) later
// deletes. Every live image is unpoisoned over its full size, and the byte just past it is
// poisoned.
TEST(TMemDataTest, UnderAddressSanitizerDeletedAndOverrunImagesAreReported) {
#ifndef VEMLOR_ASAN
    GTEST_SKIP() << "needs AddressSanitizer";
#else
    // Images share blocks, so the sanitizer sees none of them freed unless the
    // table tells it: a stale pointer to a deleted record, or a read past an
    // image into its neighbour, must still be reported.
    auto h = MakeGroups();
    TMemData* t = h->Table;
    t->Open();
    for (int i = 0; i < 3; ++i) AppendGroup(t, i, "skupina", i);
    TMemFields* s = t->MemFields();
    const Byte* gone = s->Record(1).Data;
    const std::size_t size = static_cast<std::size_t>(s->RecordSize());
    for (int pos = 0; pos < 3; ++pos) {
        EXPECT_FALSE(__asan_region_is_poisoned(const_cast<Byte*>(s->Record(pos).Data), size)) << pos;
        EXPECT_TRUE(__asan_address_is_poisoned(s->Record(pos).Data + size)) << "past image " << pos;
    }
    t->SetRecNo(2);
    t->Delete();
    // After Delete, both the first and the last byte of the deleted image are poisoned. The
    // following append must take a different image, so the deleted one stays poisoned.
    EXPECT_TRUE(__asan_address_is_poisoned(gone));
    EXPECT_TRUE(__asan_address_is_poisoned(gone + size - 1));
    AppendGroup(t, 9, "nova", 9);
    EXPECT_TRUE(__asan_address_is_poisoned(gone)) << "a deleted record's image is not handed out again";
    EXPECT_EQ(t->FieldByName("Jmeno")->AsString(), "nova");
#endif
}

// A post with no value numbers the first record 1. An explicit 50 is kept. An explicit 20, not
// above the largest value 50, is replaced by 51.
TEST(TMemDataTest, AutoIncrementNumbersNewRecordsAboveTheLargestValue) {
    auto h = std::make_unique<TTableHolder>();
    auto* autoInc = AddField<TAutoIncField>(h->Owner.get(), h->Table, "Cislo");
    h->Table->Open();
    h->Table->Append();
    h->Table->Post();
    EXPECT_EQ(autoInc->AsInteger(), 1);
    h->Table->Append();
    autoInc->SetAsInteger(50);
    h->Table->Post();
    EXPECT_EQ(autoInc->AsInteger(), 50);
    h->Table->Append();
    autoInc->SetAsInteger(20);
    h->Table->Post();
    EXPECT_EQ(autoInc->AsInteger(), 51);
}

// OnNewRecord runs between BeforeInsert and AfterInsert and may already write fields; Poradi keeps
// 99 after the post. StoreToBytes followed by RestoreFromBytes must fire none of these events.
TEST(TMemDataTest, EventsFireInOrderAndBusyWalksKeepThemQuiet) {
    auto h = MakeGroups();
    std::vector<std::string> log;
    TMemData* t = h->Table;
    t->BeforeOpen = [&](TDataSet*) { log.push_back("BeforeOpen"); };
    t->AfterOpen = [&](TDataSet*) { log.push_back("AfterOpen"); };
    t->BeforeInsert = [&](TDataSet*) { log.push_back("BeforeInsert"); };
    t->OnNewRecord = [&](TDataSet* ds) {
        log.push_back("OnNewRecord");
        ds->FieldByName("Poradi")->SetAsInteger(99);
    };
    t->AfterInsert = [&](TDataSet*) { log.push_back("AfterInsert"); };
    t->BeforePost = [&](TDataSet*) { log.push_back("BeforePost"); };
    t->AfterPost = [&](TDataSet*) { log.push_back("AfterPost"); };
    t->Open();
    t->Append();
    t->FieldByName("Jmeno")->SetAsString("X");
    t->Post();
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeOpen", "AfterOpen", "BeforeInsert", "OnNewRecord",
                                             "AfterInsert", "BeforePost", "AfterPost"}));
    EXPECT_EQ(t->FieldByName("Poradi")->AsInteger(), 99);

    std::string image = t->StoreToBytes();
    log.clear();
    t->RestoreFromBytes(image);
    EXPECT_TRUE(log.empty()) << log.front();
}

TEST(TMemDataTest, RefreshRecomputesStoredCalculatedFields) {
    auto h = std::make_unique<TTableHolder>();
    auto* text = AddField<TMemoField>(h->Owner.get(), h->Table, "Zprava");
    // The calculated field is built by hand, is owned by the holder's Owner and joins the table
    // through SetDataSet before it opens.
    auto* preview = new TStringField(h->Owner.get());
    preview->SetFieldName("Nahled");
    preview->SetFieldKind(fkCalculated);
    preview->SetDataSet(h->Table);
    h->Table->Open();
    h->Table->Append();
    text->SetAsString("Ahoj, jak se máš? Dlouho jsme se neviděli.");
    h->Table->Post();
    // Nahled is still null after the post because no OnCalcFields handler is set yet.
    EXPECT_TRUE(preview->IsNull()) << "writes of the base's calculation pass are ignored";
    // Copy starts at index 1, so the handler keeps the first 20 characters of the memo text.
    // Refresh runs it even though the table is read-only.
    h->Table->OnCalcFields = [&](TDataSet*) { preview->SetAsString(Copy(text->AsString(), 1, 20)); };
    h->Table->SetReadOnly(true);  // the engine's own walk may still write
    h->Table->Refresh();
    EXPECT_EQ(preview->AsString(), "Ahoj, jak se máš? Dl");
    // The value is stored and saved like any other.
    auto g = std::make_unique<TTableHolder>();
    AddField<TStringField>(g->Owner.get(), g->Table, "Nahled", 20);
    g->Table->RestoreFromBytes(h->Table->StoreToBytes());
    EXPECT_EQ(g->Table->FieldByName("Nahled")->AsString(), "Ahoj, jak se máš? Dl");
}

// Records posted with Poradi 3, 1 and 2 come back as A, B, C. Raising A's Poradi to 9 moves it to
// the end and the cursor moves with it. Clearing the sort field and setting it again to Jmeno
// forces a fresh sort. soDesc then reverses it.
TEST(TMemDataTest, SortedTableKeepsPostedRecordsInOrder) {
    auto h = MakeGroups();
    h->Table->SetSortedField("Poradi");
    h->Table->Open();
    AppendGroup(h->Table, 1, "C", 3);
    AppendGroup(h->Table, 2, "A", 1);
    AppendGroup(h->Table, 3, "B", 2);
    EXPECT_EQ(Names(h->Table), (std::vector<AnsiString>{"A", "B", "C"}));
    h->Table->First();
    h->Table->Edit();
    h->Table->FieldByName("Poradi")->SetAsInteger(9);
    h->Table->Post();
    EXPECT_EQ(h->Table->FieldByName("Jmeno")->AsString(), "A") << "the cursor follows the moved record";
    EXPECT_EQ(Names(h->Table), (std::vector<AnsiString>{"B", "C", "A"}));
    // The forced re-sort idiom.
    h->Table->SetSortedField("");
    h->Table->SetSortedField("Jmeno");
    EXPECT_EQ(Names(h->Table), (std::vector<AnsiString>{"A", "B", "C"}));
    h->Table->SetSortOptions(TMemSortOptions{soDesc});
    EXPECT_EQ(Names(h->Table), (std::vector<AnsiString>{"C", "B", "A"}));
}

// Only even IDs pass, so G2, G4 and G6 are visible. RecNo 2 is G4; after Delete the cursor lands
// on G6, the next visible record. Changing G2's ID to 3 hides it on post. Removing the filter
// shows the 5 records that remain.
TEST(TMemDataTest, FilterListHidesRefusedRecords) {
    auto h = MakeGroups();
    h->Table->Open();
    for (int i = 1; i <= 6; ++i) AppendGroup(h->Table, i, "G" + IntToStr(i), i);
    h->Table->SetOnFilterRecord([](TDataSet* ds, bool& accept) { accept = ds->FieldByName("ID")->AsInteger() % 2 == 0; });
    EXPECT_TRUE(h->Table->Filtered());
    EXPECT_EQ(h->Table->RecordCount(), 3);
    EXPECT_EQ(Names(h->Table), (std::vector<AnsiString>{"G2", "G4", "G6"}));
    h->Table->SetRecNo(2);
    h->Table->Delete();
    EXPECT_EQ(h->Table->FieldByName("ID")->AsInteger(), 6);
    EXPECT_EQ(Names(h->Table), (std::vector<AnsiString>{"G2", "G6"}));
    h->Table->First();
    h->Table->Edit();
    h->Table->FieldByName("ID")->SetAsInteger(3);
    h->Table->Post();
    EXPECT_EQ(h->Table->RecordCount(), 1);
    h->Table->SetOnFilterRecord(nullptr);
    EXPECT_FALSE(h->Table->Filtered());
    EXPECT_EQ(h->Table->RecordCount(), 5);
}

// A grid's window of several rows leaves the engine's cursor on the
// window's last row after each fetch; every operation that reads the cursor
// must first put it back on the active record.
TEST(TMemDataTest, ResortUnderAGridKeepsTheCursorPositionAndFiresScrollEvents) {
    // The grid keeps a five-row window. From First, sorting by Poradi makes the record with Poradi
    // 1 the first one, and BeforeScroll and AfterScroll each fire once.
    auto h = MakeGroups();
    TGridWindow grid(h->Table, 5);
    h->Table->Open();
    const int orders[] = {7, 3, 8, 1, 6, 2, 5, 4};
    for (int i = 0; i < 8; ++i) AppendGroup(h->Table, i + 1, "G" + IntToStr(i + 1), orders[i]);
    int before = 0, after = 0;
    h->Table->BeforeScroll = [&](TDataSet*) { ++before; };
    h->Table->AfterScroll = [&](TDataSet*) { ++after; };

    h->Table->First();
    before = after = 0;
    h->Table->SetSortedField("Poradi");
    EXPECT_EQ(h->Table->RecNo(), 1);
    EXPECT_EQ(h->Table->FieldByName("Poradi")->AsInteger(), 1);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);

    // RecNo 3 holds Poradi 3 in ascending order. After soDesc the order is 8, 7, 6, and the cursor
    // keeps position 3, now Poradi 6. G3, with Poradi 8, comes first.
    h->Table->SetRecNo(3);
    h->Table->SetSortOptions(TMemSortOptions{soDesc});
    EXPECT_EQ(h->Table->RecNo(), 3);
    EXPECT_EQ(h->Table->FieldByName("Poradi")->AsInteger(), 6);
    EXPECT_EQ(Names(h->Table).front(), "G3");
}

// A filter that refuses everything leaves RecordCount 0 and RecNo 0, even with a grid attached.
// Removing it brings all 8 records back.
TEST(TMemDataTest, FilterUnderAGridThatRefusesEveryRecordAndItsRemoval) {
    auto h = MakeGroups();
    TGridWindow grid(h->Table, 5);
    h->Table->Open();
    for (int i = 1; i <= 8; ++i) AppendGroup(h->Table, i, "G" + IntToStr(i), i);

    h->Table->SetOnFilterRecord([](TDataSet*, bool& accept) { accept = false; });
    EXPECT_TRUE(h->Table->Filtered());
    EXPECT_EQ(h->Table->RecordCount(), 0);
    EXPECT_TRUE(h->Table->IsEmpty());
    EXPECT_EQ(h->Table->RecNo(), 0);
    h->Table->SetOnFilterRecord(nullptr);
    EXPECT_FALSE(h->Table->Filtered());
    EXPECT_EQ(h->Table->RecordCount(), 8);
    EXPECT_EQ(Names(h->Table).size(), 8u);

    // Showing every record again keeps the cursor on the record it was on.
    h->Table->SetOnFilterRecord([](TDataSet* ds, bool& accept) { accept = ds->FieldByName("ID")->AsInteger() > 2; });
    // With IDs above 2 visible, First is ID 3. Removing the filter keeps the cursor on that
    // record, which now sits at RecNo 3 among all eight.
    h->Table->First();
    EXPECT_EQ(h->Table->FieldByName("ID")->AsInteger(), 3);
    h->Table->SetOnFilterRecord(nullptr);
    EXPECT_EQ(h->Table->FieldByName("ID")->AsInteger(), 3);
    EXPECT_EQ(h->Table->RecNo(), 3);
}

// The position returned is one-based in stored order. Both an absent value and an unknown field
// name give -1.
TEST(TMemDataTest, FindRecordByValueGivesTheStoredPosition) {
    auto h = MakeGroups();
    h->Table->Open();
    AppendGroup(h->Table, 5, "A", 0);
    AppendGroup(h->Table, 6, "B", 0);
    EXPECT_EQ(h->Table->FindRecordByValue(Variant(6), "ID"), 2);
    EXPECT_EQ(h->Table->FindRecordByValue(Variant("A"), "Jmeno"), 1);
    EXPECT_EQ(h->Table->FindRecordByValue(Variant(7), "ID"), -1);
    EXPECT_EQ(h->Table->FindRecordByValue(Variant(7), "Neni"), -1);
}

// The slice from index 2 to 7 needs at least 8 names, so that OnFilterRecord can also be checked
// as the last one. SetPropValue takes a set in bracket text, as in "[soDesc]".
TEST(TMemDataTest, PublishesItsPropertiesInOrder) {
    auto h = MakeGroups();
    std::vector<AnsiString> names;
    for (const TPropInfo* p : GetPropList(h->Table)) names.push_back(p->Name);
    ASSERT_GE(names.size(), 8u);
    EXPECT_EQ(std::vector<AnsiString>(names.begin() + 2, names.begin() + 7),
              (std::vector<AnsiString>{"Active", "ReadOnly", "SortOptions", "SortedField", "BeforeOpen"}));
    SetPropValue(h->Table, "SortOptions", "[soDesc]");
    EXPECT_TRUE(h->Table->SortOptions().Contains(soDesc));
    SetPropValue(h->Table->FieldByName("Jmeno"), "DisplayLabel", "Název");
    EXPECT_EQ(h->Table->FieldByName("Jmeno")->DisplayLabel(), "Název");

    // The filter event is the last one and goes through its setter, so that
    // binding it by name filters at once.
    EXPECT_EQ(names.back(), "OnFilterRecord");
    h->Table->Open();
    for (int i = 1; i <= 4; ++i) AppendGroup(h->Table, i, "G", i);
    // Setting the event by name goes through the table's filter setter. The count drops at once to
    // 1, the single record with ID 4, and returns to 4 when the event is cleared.
    SetMethodProp<TFilterRecordEvent>(h->Table, "OnFilterRecord",
                                      [](TDataSet* ds, bool& accept) { accept = ds->FieldByName("ID")->AsInteger() > 3; });
    EXPECT_EQ(h->Table->RecordCount(), 1);
    EXPECT_TRUE(GetMethodProp<TFilterRecordEvent>(h->Table, "OnFilterRecord") != nullptr);
    SetMethodProp<TFilterRecordEvent>(h->Table, "OnFilterRecord", nullptr);
    EXPECT_EQ(h->Table->RecordCount(), 4);
}

// Deleting a field object closes the table. After reopening, three fields remain: RecId, ID and
// Jmeno.
TEST(TMemDataTest, FreeingAFieldClosesTheTable) {
    auto h = MakeGroups();
    h->Table->Open();
    AppendGroup(h->Table, 1, "A", 0);
    delete h->Table->FieldByName("Poradi");
    EXPECT_FALSE(h->Table->Active());
    h->Table->Open();
    EXPECT_EQ(h->Table->FieldCount(), 3);
}

// The index (i * 7) % 10 visits all ten names in every run of ten records, so each entry appears
// four times. "Adam" is listed twice and so appears eight times, giving many ties under each
// option.
TEST(TMemDataTest, TextSortsKeepTheirOrderTiesIncluded) {
    // Names that tie under each option (case and accent variants, repeats),
    // in a scrambled insertion order; the ID sequences were taken from the
    // sort before its texts were prepared once per record, and must not move.
    auto h = MakeGroups();
    TWideStringField* wide = AddField<TWideStringField>(h->Owner.get(), h->Table, "Siroky", 20);
    h->Table->Open();
    static const char* const names[] = {"čeněk", "Adam", "adam", "Čeněk", "bára", "Bára", "ADAM", "cenek", "", "Adam"};
    for (int i = 0; i < 40; ++i) {
        AnsiString name = names[(i * 7) % 10];
        h->Table->Append();
        h->Table->FieldByName("ID")->SetAsInteger(i + 1);
        h->Table->FieldByName("Jmeno")->SetAsString(name);
        h->Table->FieldByName("Poradi")->SetAsInteger(40 - i);
        wide->SetAsString(name);
        h->Table->Post();
    }
    // Builds the visible ID order as one space-separated string, which is compared against the
    // rows below.
    auto ids = [&] {
        std::string s;
        for (h->Table->First(); !h->Table->Eof(); h->Table->Next())
            s += IntToStr(h->Table->FieldByName("ID")->AsInteger()) + " ";
        return s;
    };
    std::vector<std::string> got;
    for (const char* field : {"Jmeno", "Siroky"}) {
        for (TMemSortOptions options : {TMemSortOptions{}, TMemSortOptions{soDesc}, TMemSortOptions{soCaseInsensitive},
                                        TMemSortOptions{soDesc, soCaseInsensitive}}) {
            // Sorting by Poradi first sets a fixed starting order before the options change and
            // the text sort runs, so records that tie always begin from the same places.
            h->Table->SetSortedField("Poradi");
            h->Table->SetSortOptions(options);
            h->Table->SetSortedField(field);
            got.push_back(ids());
        }
    }
    // Plain, descending, case-insensitive, both; the wide-string field the same.
    const std::vector<std::string> expected = {
        "35 15 25 5 17 37 27 7 38 24 34 28 18 4 8 14 39 19 29 9 13 23 33 3 26 16 36 6 22 12 2 32 31 21 11 1 20 10 40 30 ",
        "20 10 40 30 21 1 11 31 32 2 22 12 36 16 26 6 13 33 23 3 9 19 39 29 18 14 8 28 34 4 24 38 17 27 37 7 5 35 15 25 ",
        "35 15 5 25 38 37 7 39 8 9 34 29 28 27 4 24 14 18 19 17 33 26 36 3 16 6 23 13 2 22 32 12 31 40 30 10 11 20 21 1 ",
        "1 20 11 10 40 31 30 21 22 2 12 32 13 3 26 16 23 6 33 36 19 18 4 8 9 24 27 28 17 7 29 14 37 34 39 38 15 25 35 5 ",
    };
    // Both text fields must give the same four sequences, so result k is checked against
    // expected[k % 4].
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_EQ(got[k], expected[k % 4]) << "sort " << k;
}
