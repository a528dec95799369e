/*
 * Checks how error codes from the shop and results from the storage layer become reasons, and how
 * a reason becomes the text shown to the player. ErrorManager maps a code to a reason and holds it
 * as pending until Clear. ErrorReason picks the message by language row and fills its numbered
 * placeholders with the arguments. The store tests add a small catalogue for song names and a
 * started storage layer for the missing room.
 */
#include "app/online/DLCStorageFixture.h"
#include "online/shop/Wii/SHO_Errors.h"

#include <algorithm>
#include <string>
#include <vector>

using namespace QAN;

namespace
{

TEST(ShopErrors, CustomerCodesFindTheirReasonInOrder)
{
    struct Case
    {
        s32 customer, reason;
    };
    // Some codes have a reason of their own, such as 20101, 20105 and 20110, while others get the
    // one of their range, as 99999 does. Codes that match nothing, among them 0, 1 and 210000,
    // read as unknown.
    const Case cases[] = {{204080, SHO_C_StartWiiShopChannel}, {204500, SHO_C_UnknownReason},
                          {20105, SHO_C_UnableConnectWFC},     {20101, SHO_C_WFCDown},
                          {20110, SHO_C_ServiceDiscontinued},  {99999, SHO_C_WFCCommunicationError},
                          {206710, SHO_C_NoAocAvailable},      {204066, SHO_C_ECommerceServerSyncNeed},
                          {123456789, SHO_C_TokenError},       {1, SHO_C_UnknownReason},
                          {0, SHO_C_UnknownReason},            {210000, SHO_C_UnknownReason}};
    for (const Case c : cases)
        EXPECT_EQ(ErrorManager::reasonOfCustomerCode(c.customer), c.reason) << c.customer;

    // The agreement a player must accept depends on the edition's letter.
    const struct
    {
        char edition;
        s32 reason;
    } editions[] = {{'P', SHO_C_MustAcceptAgreementNOE},
                    {'E', SHO_C_MustAcceptAgreementNOA},
                    {'Y', SHO_C_MustAcceptAgreementNOA},
                    {'Z', SHO_C_MustAcceptAgreementNOA}};
    for (const auto& e : editions)
    {
        // The low byte of the title id is zero here, so the edition's letter can be put in with an
        // or.
        DLCFile::setShopTitleId(0x000100057351'4b00ull | u8(e.edition));
        ErrorManager errors;
        errors.Set(-4076, 204076);
        EXPECT_EQ(errors.errorReason().mi_Code, e.reason) << e.edition;
        EXPECT_EQ(errors.errorReason().mi_CustomerErrorCode, 204076);
    }
    // These tests have no fixture to reset the shared title id, so it is put back by hand.
    DLCFile::setShopTitleId(0);
}

TEST(ShopErrors, TheFirstPendingReasonIsKept)
{
    ErrorManager errors;
    errors.Set(-1, 204080);
    // A reason is already pending, so this one is dropped. Only after Clear does the same call
    // take effect.
    errors.Set(-2, 206710);
    EXPECT_EQ(errors.errorReason().mi_Code, SHO_C_StartWiiShopChannel);
    EXPECT_TRUE(errors.errorReason().mb_PendingNotification);
    errors.Clear();
    EXPECT_EQ(errors.errorReason().mi_Code, SHO_C_NoError);
    EXPECT_FALSE(errors.errorReason().mb_PendingNotification);
    errors.Set(-2, 206710);
    EXPECT_EQ(errors.errorReason().mi_Code, SHO_C_NoAocAvailable);
    // The number has 19 digits and the argument keeps 18 characters, so the last digit is lost.
    errors.AddArg(1234567890123456789ll);
    EXPECT_EQ(errors.errorReason().mv_Args.back(), "123456789012345678");
}

TEST(ShopErrors, MessagesTakeRedirectionsArgumentsAndTheCode)
{
    struct Case
    {
        const char* name;
        s32 code;
        s32 customer;
        std::vector<std::string> args;
        std::string text;
    };
    // A customer code other than 0 is put before the text as an Error Code line. Placeholders
    // without an argument stay visible, and arguments without a placeholder are left out. Inserted
    // text is not searched again: an argument of %2 is printed as it is and not replaced by the
    // second argument.
    const Case cases[] = {
        {"placeholder kept without arguments", SHO_C_SDCard_NoEnoughtSpace, 0, {},
         "There is not enough available space on the SD Card. Insert a different SD Card with %1 blocks of free "
         "space."},
        {"extra arguments ignored", SHO_C_SDCard_NoEnoughtSpace, 0, {"7", "8", "9"},
         "There is not enough available space on the SD Card. Insert a different SD Card with 7 blocks of free "
         "space."},
        {"one redirection only", SHO_C_SDPrepareDownloadContent, 0, {}, "An internal error has occured"},
        {"not enough memory reads as unknown", SHO_C_BugNotEnoughMemory, 20499, {},
         "Error Code: 20499\nAn error occurred. Wait a while and try again. If the same error keeps appearing, visit "
         "the console maker's support site."},
        {"three arguments in order", SHO_C_AddonContentCorrupted, 0, {"A", "B", "C"},
         "A's add-on content is corrupted. After deleting B's add-on content from the Data Management screen, "
         "redownload C's add-on content. If the same message still appears, visit the console maker's support "
         "site."},
        {"an argument holding a placeholder stays as given", SHO_C_SDCard_InvalidContent, 0, {"%2", "Song"},
         "%2 is out of date and cannot be restored to the console's system memory. To use the add-on content, "
         "re-download Song for which the licence has been previously purchased."},
        {"no message", SHO_C_AutoDetectReason, 0, {}, ""},
    };
    for (const Case& c : cases)
    {
        ErrorReason reason(c.code, c.customer, false);
        for (const std::string& a : c.args)
            reason.addArg(a);
        std::string text;
        reason.buildMessageWithArgs(SHO_Row_English, text);
        EXPECT_EQ(text, c.text) << c.name;
        EXPECT_FALSE(reason.mb_PendingNotification) << c.name;
    }
    // 66 is the last valid code and 67 the first beyond the table.
    ErrorReason invalid(67);
    EXPECT_FALSE(invalid.isValid());
    EXPECT_TRUE(ErrorReason(66).isValid());
    EXPECT_STREQ(ErrorReason(SHO_C_SDCard_NotFound).msgTxt(SHO_Row_Names), "SHO_C_SDCard_NotFound");
    // French and German have their own text for every English one, with the
    // same placeholders (the text marked not to be translated stays
    // English); the other rows read the English texts.
    const auto placeholders = [](const std::string& text) {
        std::vector<std::string> found;
        // The test for a following character keeps substr from taking a lone percent sign at the
        // end of a text as a placeholder.
        for (size_t at = text.find('%'); at != std::string::npos && at + 1 < text.size(); at = text.find('%', at + 1))
            found.push_back(text.substr(at, 2));
        // Sorted, because a translation may name its placeholders in another order: a text with %2
        // before %1 still equals one with %1 before %2.
        std::sort(found.begin(), found.end());
        return found;
    };
    for (u32 row = SHO_Row_French; row < SHO_Row_Count; ++row)
        for (s32 code = 0; code < SHO_C_NbMessages; ++code)
        {
            const std::string english = ErrorReason(code).msgTxt(SHO_Row_English);
            const std::string text = ErrorReason(code).msgTxt(row);
            // Codes with an empty English text have nothing to translate and must be empty in the
            // other rows too. A new English message without its French and German texts fails this
            // check.
            const bool translated = (row == SHO_Row_French || row == SHO_Row_German) && !english.empty() &&
                                    code != SHO_C_FailTLTConnection;
            EXPECT_EQ(text != english, translated) << row << "/" << code << ": " << text;
            EXPECT_EQ(placeholders(text), placeholders(english)) << row << "/" << code;
        }
    ErrorReason french(SHO_C_SDCard_NoEnoughtSpace, 0, false);
    french.addArg("7");
    std::string frenchText;
    french.buildMessageWithArgs(SHO_Row_French, frenchText);
    EXPECT_EQ(frenchText,
              "La carte SD n'a pas assez d'espace libre. Insérez une autre carte SD disposant de 7 blocs libres.");
    // The row numbers follow the message table and not the language values. An unknown language
    // reads the English row.
    const struct
    {
        QAN_LANGUAGE language;
        u32 row;
    } languages[] = {{QAN_LANGUAGE_FRENCH, 2}, {QAN_LANGUAGE_GERMAN, 3}, {QAN_LANGUAGE_SPANISH, 4},
                     {QAN_LANGUAGE_ITALIAN, 5}, {QAN_LANGUAGE_DUTCH, 6}, {QAN_LANGUAGE_ENGLISH, 1},
                     {QAN_LANGUAGE_UNKNOWN, 1}};
    for (const auto& l : languages)
        EXPECT_EQ(getLanguageIndex(l.language), l.row) << int(l.language);
}

// A catalogue of two songs. itemName gives Second for any index but 0, so a song past the end can
// only be noticed through itemCount. Content ids lie one above the index: content 2 is song 1.
class Songs : public ErrorCatalogue
{
public:
    s32 itemCount() const override { return 2; }
    std::string itemName(s32 index) const override { return index == 0 ? "First" : "Second"; }
    s32 GetOnlineIndexFromContentId(s32 contentId) const override { return contentId - 1; }
    s32 processingIndex() const override { return 0; }
};

// Needs the storage fixture because the missing room is worked out by the store itself.
class ShopErrorsStore : public QANTest::DLCStorageFixture
{
};

TEST_F(ShopErrorsStore, StoreResultsBecomeReasonsWithTheirArguments)
{
    // Several results share a reason, as 2, 3 and 4 do with 38. Results 0 and 11 give reason 0,
    // which is no error.
    const struct
    {
        s32 result, reason;
    } table[] = {{1, 39}, {2, 38}, {3, 38}, {4, 38}, {5, 51},  {6, 40},  {7, 52},  {8, 42},  {9, 46},
                 {10, 53}, {12, 59}, {13, 48}, {15, 55}, {16, 49}, {17, 46}, {18, 54}, {19, 39}, {20, 43},
                 {21, 46}, {22, 47}, {24, 56}, {25, 64}, {26, 39}, {0, 0},   {11, 0}};
    for (const auto& t : table)
        EXPECT_EQ(ErrorManager::reasonOfStoreResult(t.result), t.reason) << t.result;

    start(false);
    Songs songs;
    ErrorManager errors;
    errors.setContents(&songs);
    struct Case
    {
        const char* name;
        s32 result;
        const char* argument;
        s32 index;
        std::vector<std::string> args;
    };
    // A name given as argument wins over the index, and without one the index is looked up in the
    // catalogue. Index 9 lies past its two songs, so the plain word content is used. Result 15
    // puts the same name in twice, result 5 takes the blocks as given, and result 8 takes no
    // argument even when one is passed.
    const Case cases[] = {
        {"a song past the catalogue", 15, nullptr, 9, {"content", "content"}},
        {"a song by index", 15, nullptr, 1, {"Second", "Second"}},
        {"a song named", 15, "Named", 1, {"Named", "Named"}},
        {"blocks given", 5, "12", -1, {"12"}},
        {"no argument taken", 8, "ignored", -1, {}},
    };
    for (const Case& c : cases)
    {
        errors.Clear();
        errors.SetDLC(c.result, c.argument, c.index);
        EXPECT_EQ(errors.errorReason().mv_Args, c.args) << c.name;
        EXPECT_EQ(errors.errorReason().mi_CustomerErrorCode, 0) << c.name;
    }
    errors.Clear();
    // Results that are no error leave the manager untouched, even with an argument and a valid
    // index.
    errors.SetDLC(0, "x", 0);
    errors.SetDLC(11, "x", 0);
    EXPECT_EQ(errors.errorReason().mi_Code, SHO_C_NoError);

    // Missing room comes from the store's last check, shown in user blocks;
    // the song of the last restore from its content id.
    cnt::sd::setNandQuota(0, 100);
    // With a quota of 0 blocks all 17 are missing. Rounded up to user blocks of 8 that makes 3,
    // the argument expected below.
    EXPECT_EQ(DLC_CheckSize(17, 1, false), DLC_ERR_NAND_BLOCKS);
    errors.Clear();
    errors.SetDLC(DLC_ERR_NAND_BLOCKS, nullptr, -1);
    EXPECT_EQ(errors.errorReason().mi_Code, SHO_C_SDCard_NoEnoughtSpaceOnNand);
    EXPECT_EQ(errors.errorReason().mv_Args, std::vector<std::string>{"3"});
    // The amount is gone once SetDLC has used it, so a later error cannot show the old number.
    EXPECT_EQ(DLC_GetLastErrorArg(), 0);
}

} // namespace
