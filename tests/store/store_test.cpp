/*
 * Exercises TInfos as an in-memory list with a one-based cursor, where 0 means before the first
 * record. It covers missing files, walking, exact key lookup, insertion and removal at places, and
 * records shared beyond their store. It also shows how Add converts text to Windows-1252 and cuts
 * it to 254 characters. In each removal these tests make, the cursor moves back by one.
 */
#include <filesystem>
#include <memory>
#include <string>

#include "FichierGest.h"
#include "TempDir.h"

namespace {

class StoreTest : public InTempDir {
protected:
    // A store holding records keyed "A", "B", "C".
    std::unique_ptr<TInfos> Abc() {
        // abc.vqz is never saved, so each call starts from an absent file and holds only the three
        // added records, with the cursor before the first.
        auto s = std::make_unique<TInfos>("abc.vqz");
        for (const char* k : {"A", "B", "C"}) s->Add(k, k, "", "", "");
        return s;
    }
};

TEST_F(StoreTest, MissingFileGivesEmptyStoreAndNoFileUntilSaved) {
    TInfos store("absent.vqz");
    EXPECT_EQ(store.Count(), 0);
    EXPECT_EQ(store.Position(), 0);
    EXPECT_FALSE(store.Next());
    EXPECT_FALSE(store.Previous());
    EXPECT_EQ(store.Position(), 0);
    EXPECT_TRUE(Listing().empty());
    // Saving an empty store creates the file with zero bytes.
    store.SaveToFile();
    EXPECT_EQ(Listing(), std::vector<std::string>{"absent.vqz"});
    EXPECT_EQ(ReadBytes("absent.vqz").size(), 0u);
}

TEST_F(StoreTest, CursorWalksForwardAndBack) {
    auto s = Abc();
    s->Rewind();
    for (int k = 1; k <= 3; ++k) {
        ASSERT_TRUE(s->Next());
        EXPECT_EQ(s->Position(), k);
        EXPECT_EQ(s->Current()->Key(), std::string(1, static_cast<char>('A' + k - 1)));
    }
    EXPECT_FALSE(s->Next());
    EXPECT_EQ(s->Position(), 3);
    EXPECT_EQ(s->Current()->Key(), "C");
    EXPECT_TRUE(s->Previous());
    EXPECT_EQ(s->Position(), 2);
    EXPECT_TRUE(s->Previous());
    EXPECT_EQ(s->Position(), 1);
    EXPECT_FALSE(s->Previous());  // never back to before the first record
    EXPECT_EQ(s->Position(), 1);
}

TEST_F(StoreTest, CurrentBeforeFirstRecordIsAListIndexFailure) {
    auto s = Abc();
    try {
        s->Current();
        FAIL() << "no failure";
    } catch (const EListError& e) {
        // The message carries index -1 for a cursor before the first record.
        EXPECT_STREQ(e.what(), "Indice de liste hors limites (-1)");
    }
    EXPECT_EQ(s->Count(), 3);
}

TEST_F(StoreTest, LookupIsExact) {
    TInfos s("x.vqz");
    s.Add("Base", "1", "", "", "");
    // Case, surrounding spaces and prefixes all count, so none of these finds Base.
    for (const char* other : {"base", "Base ", " Base", "Bas", ""}) {
        EXPECT_FALSE(s.Exists(other)) << '"' << other << '"';
        EXPECT_EQ(s.Find(other), nullptr);
        EXPECT_FALSE(s.DeleteByKey(other));
    }
    EXPECT_TRUE(s.Exists("Base"));
    s.Add("", "empty", "", "", "");
    EXPECT_EQ(s.Find("")->Term1(), "empty");
}

TEST_F(StoreTest, DuplicateKeysResolveToTheEarlierRecord) {
    TInfos s("x.vqz");
    // Add accepts a repeated key; Find and DeleteByKey both act on the first match in list order.
    s.Add("k", "first", "", "", "");
    s.Add("k", "second", "", "", "");
    EXPECT_EQ(s.Find("k")->Term1(), "first");
    EXPECT_TRUE(s.DeleteByKey("k"));
    EXPECT_EQ(s.Find("k")->Term1(), "second");
    EXPECT_TRUE(s.DeleteByKey("k"));
    EXPECT_FALSE(s.DeleteByKey("k"));
    EXPECT_EQ(s.Count(), 0);
}

TEST_F(StoreTest, UnlinkingMovesTheCursorBackOne) {
    auto s = Abc();
    s->Next();
    s->Next();  // on B
    // Trace: ABC with the cursor on B at 2; removing B leaves AC at 1 on A, so Next lands on C at
    // 2. Deleting A then moves 2 to 1, still on C.
    ASSERT_TRUE(s->Remove(s->Current()));
    EXPECT_EQ(s->Position(), 1);
    ASSERT_TRUE(s->Next());
    EXPECT_EQ(s->Current()->Key(), "C");  // the record after the removed one
    ASSERT_TRUE(s->DeleteByKey("A"));
    EXPECT_EQ(s->Position(), 1);
    EXPECT_EQ(s->Current()->Key(), "C");
}

// What a table's changes use: records put at a place, many taken out and
// put back in one pass, the cursor on its record or moved back as Remove does.
TEST_F(StoreTest, RecordsGoInAndOutAtTheirPlaces) {
    const auto keys = [](const TInfos& store) {
        std::string all;
        for (int i = 0; i < store.Count(); ++i) all += store.At(i).Key();
        return all;
    };
    auto s = Abc();
    s->Next(), s->Next();  // on B
    // From ABC with the cursor on B: x at 0 gives xABC, y at 4 (the end) gives xABCy, and z at 2
    // gives xAzBCy. The cursor follows B to position 4.
    s->Insert(0, "x", "x", "", "", "");
    s->Insert(4, "y", "y", "", "", "");
    s->Insert(2, "z", "z", "", "", "");
    EXPECT_EQ(keys(*s), "xAzBCy");
    EXPECT_EQ(s->Current()->Key(), "B");
    // Removing x, z and y takes position 4 down by three to 1, onto A, even though y lay after the
    // cursor.
    s->RemoveAll({0, 2, 5});
    EXPECT_EQ(keys(*s), "ABC");
    EXPECT_EQ(s->Position(), 1) << "back by one for each, as Remove moves it";
    const TInfoPtr p = TInfos::MakeRecord("p", "p", "", "", ""),
                   q = TInfos::MakeRecord("q", "q", "", "", "");
    s->Next();  // on B
    // Places are indexes in the finished list, in ascending order: p ends at 0 and 4, q at 2. The
    // same record may go in twice.
    s->InsertAll({{0, p}, {2, q}, {4, p}});
    EXPECT_EQ(keys(*s), "pAqBpC");
    EXPECT_EQ(s->Current()->Key(), "B");
    // A place outside the list, or out of order, changes nothing.
    for (const std::vector<int>& bad : std::vector<std::vector<int>>{{6}, {-1}, {2, 2}, {3, 1}}) {
        EXPECT_THROW(s->RemoveAll(bad), EListError);
    }
    EXPECT_THROW(s->InsertAll({{7, p}}), EListError);
    EXPECT_THROW(s->InsertAll({{1, p}, {1, q}}), EListError);
    EXPECT_THROW(s->Insert(7, "w", "w", "", "", ""), EListError);
    EXPECT_EQ(keys(*s), "pAqBpC");
}

TEST_F(StoreTest, RemoveGoesByIdentityNotByText) {
    auto s = Abc();
    TInfos other("other.vqz");
    other.Add("A", "A", "", "", "");
    other.Next();
    s->Next();
    s->Next();
    // Remove matches by identity, so a record from another store with equal texts is not found and
    // the cursor stays put.
    EXPECT_FALSE(s->Remove(other.Current()));  // equal texts, another record
    EXPECT_EQ(s->Count(), 3);
    EXPECT_EQ(s->Position(), 2);
    const TInfoPtr a = s->Find("A");
    EXPECT_TRUE(s->Remove(a));
    EXPECT_FALSE(s->Remove(a));  // already gone
    EXPECT_EQ(s->Position(), 1);
}

TEST_F(StoreTest, ClearKeepsThePosition) {
    auto s = Abc();
    s->Next(), s->Next(), s->Next();
    s->Clear();
    // Clear empties the list but keeps position 3; Current then gives null, where before the first
    // record it raises EListError.
    EXPECT_EQ(s->Position(), 3);
    EXPECT_EQ(s->Current(), nullptr);
    EXPECT_FALSE(s->Next());
}

TEST_F(StoreTest, RecordsOutliveTheirPlaceAndTheirStore) {
    // TInfoPtr holds a share in its record, so a record can still be read after it is deleted or
    // cleared and after its store is destroyed.
    TInfoPtr kept, removed, cleared;
    {
        TInfos s("x.vqz");
        s.Add("a", "1", "2", "3", "4");
        s.Add("b", "5", "6", "7", "8");
        s.Add("c", "9", "", "", "");
        removed = s.Find("a");
        s.DeleteByKey("a");
        cleared = s.Find("b");
        kept = s.Find("c");
        s.Clear();
    }
    EXPECT_EQ(removed->Term1(), "1");
    EXPECT_EQ(removed->Extra(), "4");
    EXPECT_EQ(cleared->Comment(), "7");
    EXPECT_EQ(kept->Key(), "c");
}

TEST_F(StoreTest, AddCutsAtTheFieldCapacity) {
    TInfos s("x.vqz");
    const std::string key300(300, 'k');
    s.Add(key300, "", "", "", "");
    // The 300-character key is stored as its first 254 characters, and that is what Find matches.
    EXPECT_EQ(s.Find(std::string(254, 'k'))->Key().size(), 254u);
    EXPECT_FALSE(s.Exists(key300));  // the argument is not cut
    s.Add(key300, "", "", "", "");
    EXPECT_EQ(s.Count(), 2);
}

TEST_F(StoreTest, AddCountsCharactersAndReplacesWhatTheFileCannotHold) {
    struct Case {
        std::string in, stored;
    };
    std::string e300, e254;
    // é is two bytes in UTF-8 but one in Windows-1252, so e300 is 600 bytes, and the cut to 254
    // counts characters, not input bytes.
    for (int i = 0; i < 300; ++i) e300 += "\u00E9";
    for (int i = 0; i < 254; ++i) e254 += "\u00E9";
    const Case cases[] = {
        {"caf\u00E9 \u20AC \u0153", "caf\u00E9 \u20AC \u0153"},  // all in Windows-1252
        {"\u65E5\u672C", "??"},                                  // outside it
        {"a\U0001F600b", "a?b"},                                 // outside the BMP
        {"x\xFFy", "x?y"},                                       // malformed UTF-8
        {e300, e254},                                            // cut in characters
    };
    for (const auto& c : cases) {
        // Removed on each pass because a store loads any existing file, which would put the
        // previous case's record first.
        std::filesystem::remove("x.vqz");
        TInfos s("x.vqz");
        s.Add(c.in, c.in, "", "", "");
        s.Next();
        EXPECT_EQ(s.Current()->Term1(), c.stored) << c.in;
        s.SaveToFile();
        TInfos again("x.vqz");
        again.Next();
        EXPECT_EQ(again.Current()->Term1(), c.stored) << c.in;
    }
}

TEST_F(StoreTest, TheLongestNameAFolderTakesSavesAndLoads) {
    // 255 characters, the most that one name may have on either system: the
    // temporary file beside it must not take a longer name after it.
    const std::string name = std::string(251, 'n') + ".vqz";
    TInfos store(name);
    store.Add("a", "b", "", "", "");
    store.SaveToFile();
    // Only the list remains, with no temporary file from the save.
    EXPECT_EQ(Listing(), std::vector<std::string>{name});
    EXPECT_EQ(TInfos(name).Count(), 1);
}

}  // namespace
