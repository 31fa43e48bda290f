
namespace quillow {
namespace {

// Pieces of a few bytes: every cut the reader can make, on texts that try to mislead it.
TEST(RunReader, SmallPiecesGiveTheSameRecordsAsTheWholeText) {
    const std::string texts[] = {
        runText(40, Form::Joined),
        runText(40, Form::Lines),
        runText(40, Form::QuotedLines),
        // A name that reads like a record's start, and one with an escaped quote.
        "objectelement { \"e0\" \"a} objectelement {\" loc { (1 2 3) } }"
        "objectelement { \"e1\" \"b\\\"} objectelement { \" loc { (4 5 6) } }",
    };
    for (const std::string& text : texts)
        for (const std::size_t least : {1, 8, 100})
            expectSame(readRunRecords(text, 4, least), scene::readSceneRecords(text));
}

}  // namespace
}  // namespace quillow
