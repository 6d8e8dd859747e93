// The development engine's URL parser and builder, called through its
// exports as the program calls them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "browser/fetch.h"
#include "devengine_test_records.h"

namespace {

struct Parts {
  std::wstring spec, scheme, username, password, host, port, path, query;
  bool operator==(const Parts&) const = default;
};

std::wstring Members(const Parts& parts) {
  return parts.spec + L"|" + parts.scheme + L"|" + parts.username + L"|" + parts.password + L"|" +
         parts.host + L"|" + parts.port + L"|" + parts.path + L"|" + parts.query;
}

// An engine URL record whose texts are cleared when the test is done.
struct OwnedParts : cef_urlparts_t {
  OwnedParts() : cef_urlparts_t{} {}
  OwnedParts(const OwnedParts&) = delete;
  OwnedParts& operator=(const OwnedParts&) = delete;
  ~OwnedParts() {
    for (cef_string_t* text : {&spec, &scheme, &username, &password, &host, &port, &path, &query}) {
      cef_string_utf16_clear(text);
    }
  }
  Parts Read() const {
    return {TextOf(spec), TextOf(scheme), TextOf(username), TextOf(password),
            TextOf(host), TextOf(port),   TextOf(path),     TextOf(query)};
  }
};

std::optional<Parts> Parse(const std::wstring& url) {
  const cef_string_t text = Borrowed(url);
  OwnedParts parts;
  if (cef_parse_url(&text, &parts) == 0) return std::nullopt;
  return parts.Read();
}

// Views of `parts`, as the program hands them to cef_create_url.
std::optional<std::wstring> Build(const Parts& parts) {
  const cef_urlparts_t record{Borrowed(parts.spec),     Borrowed(parts.scheme),
                              Borrowed(parts.username), Borrowed(parts.password),
                              Borrowed(parts.host),     Borrowed(parts.port),
                              Borrowed(parts.path),     Borrowed(parts.query)};
  OwnedString url;
  if (cef_create_url(&record, &url) == 0) return std::nullopt;
  return TextOf(url);
}

std::wstring WithoutFragment(const std::wstring& url) { return url.substr(0, url.find(L'#')); }

const Parts kParsed[] = {
    {L"http://example.com/a/b?x=1&y=2#top", L"http", L"", L"", L"example.com", L"", L"/a/b",
     L"x=1&y=2"},
    {L"https://User:Pw@example.com:8443/p", L"https", L"User", L"Pw", L"example.com", L"8443",
     L"/p", L""},
    {L"http://example.com/", L"http", L"", L"", L"example.com", L"", L"/", L""},
    {L"http://[::1]:8080/", L"http", L"", L"", L"[::1]", L"8080", L"/", L""},
    {L"file:///C:/dir/a.txt", L"file", L"", L"", L"", L"", L"/C:/dir/a.txt", L""},
    {L"about:blank", L"about", L"", L"", L"", L"", L"blank", L""},
    {L"data:text/html,<b>hi</b>", L"data", L"", L"", L"", L"", L"text/html,<b>hi</b>", L""},
    {L"local://c/", L"local", L"", L"", L"c", L"", L"/", L""},
    {L"nimbra-app://home/page?q=1", L"nimbra-app", L"", L"", L"home", L"", L"/page", L"q=1"},
    {L"http://home/x%20y?a%20b", L"http", L"", L"", L"home", L"", L"/x%20y", L"a%20b"},
};

TEST(DevEngineUrl, ParsesEachKindOfAddressIntoItsParts) {
  for (const Parts& expected : kParsed) {
    SCOPED_TRACE(expected.spec);
    const std::optional<Parts> parsed = Parse(expected.spec);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(Members(*parsed), Members(expected));
  }
}

struct Canonical {
  const wchar_t* given;
  const wchar_t* canonical;
};

TEST(DevEngineUrl, GivesTheWholeUrlInCanonicalForm) {
  const Canonical cases[] = {
      {L"HTTP://Example.COM", L"http://example.com/"},
      {L"http://example.com:80/", L"http://example.com/"},
      {L"https://example.com:0443/", L"https://example.com/"},
      {L"http://example.com:81", L"http://example.com:81/"},
      {L"  http://example.com/a/../b/./c  ", L"http://example.com/b/c"},
      {L"http://example.com/a/b/..", L"http://example.com/a/"},
      {L"http:\\\\example.com\\dir\\file", L"http://example.com/dir/file"},
      {L"http://example.com/a b?c d#e f", L"http://example.com/a%20b?c%20d#e%20f"},
      {L"http://example.com/caf\u00E9", L"http://example.com/caf%C3%A9"},
  };
  for (const Canonical& test : cases) {
    SCOPED_TRACE(test.given);
    const std::optional<Parts> parsed = Parse(test.given);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->spec, test.canonical);
  }
}

TEST(DevEngineUrl, RefusesWhatIsNoAbsoluteUrlAndLeavesTheRecordAlone) {
  const wchar_t* invalid[] = {
      L"",
      L"   ",
      L"example",
      L"example.com/page",
      L"http://",
      L"http:///a",
      L"http:example.com",
      L"http://ho st/",
      L"http://a:b/",
      L"http://a:99999/",
      L"http://[::1/",
      L"c:\\dir\\file.txt",
      L"://x",
      L"1http://x",
  };
  for (const wchar_t* url : invalid) {
    SCOPED_TRACE(url);
    const std::wstring text = url;
    const cef_string_t view = Borrowed(text);
    const std::wstring untouched = L"untouched";
    cef_urlparts_t parts{};
    parts.host = Borrowed(untouched);
    EXPECT_EQ(cef_parse_url(&view, &parts), 0);
    EXPECT_EQ(parts.host.str, untouched.data());
    EXPECT_EQ(parts.scheme.str, nullptr);
  }
}

TEST(DevEngineUrl, BuildsBackWhatItParsedFromThePartsAlone) {
  for (const Parts& expected : kParsed) {
    SCOPED_TRACE(expected.spec);
    Parts parts = expected;
    parts.spec.clear();
    EXPECT_EQ(Build(parts), WithoutFragment(expected.spec));
  }
}

TEST(DevEngineUrl, BuildsFromTheWholeUrlWhenOneIsGiven) {
  Parts parts{L"HTTP://Example.com:80/x", L"ftp", L"", L"", L"other.org", L"", L"/y", L""};
  EXPECT_EQ(Build(parts), L"http://example.com/x");
}

TEST(DevEngineUrl, AChangedHostGivesTheSameAddressOnTheNewHost) {
  std::optional<Parts> parts = Parse(L"https://home/some/page?query=1");
  ASSERT_TRUE(parts);
  parts->spec.clear();
  parts->host = L"example.org:8080";
  EXPECT_EQ(Build(*parts), std::nullopt) << "a port is no part of a host";
  parts->host = L"example.org";
  EXPECT_EQ(Build(*parts), L"https://example.org/some/page?query=1");
}

TEST(DevEngineUrl, RefusesPartsThatMakeNoUrlAndLeavesTheResultAlone) {
  const Parts invalid[] = {
      {L"", L"", L"", L"", L"", L"", L"", L""},
      {L"", L"", L"", L"", L"example.com", L"", L"/", L""},
      {L"", L"http", L"", L"", L"", L"", L"/", L""},
      {L"", L"ht tp", L"", L"", L"example.com", L"", L"", L""},
      {L"", L"http", L"", L"", L"a/b", L"", L"", L""},
      {L"", L"http", L"", L"", L"example.com", L"8o", L"", L""},
      {L"not a url", L"", L"", L"", L"", L"", L"", L""},
  };
  for (const Parts& parts : invalid) {
    SCOPED_TRACE(Members(parts));
    const cef_urlparts_t record{Borrowed(parts.spec),     Borrowed(parts.scheme),
                                Borrowed(parts.username), Borrowed(parts.password),
                                Borrowed(parts.host),     Borrowed(parts.port),
                                Borrowed(parts.path),     Borrowed(parts.query)};
    const std::wstring untouched = L"untouched";
    cef_string_t url = Borrowed(untouched);
    EXPECT_EQ(cef_create_url(&record, &url), 0);
    EXPECT_EQ(url.str, untouched.data());
  }
}

TEST(DevEngineUrl, EscapesDelimitersInPartsSoTheyReadBackAlike) {
  const Parts parts{L"", L"http", L"a@b", L"p/w", L"example.com", L"", L"/what?#", L"q#"};
  const std::optional<std::wstring> built = Build(parts);
  ASSERT_TRUE(built);
  EXPECT_EQ(*built, L"http://a%40b:p%2Fw@example.com/what%3F%23?q%23");
  EXPECT_EQ(Parse(*built)->path, L"/what%3F%23");
}

}  // namespace

TEST(DevEngineUrl, PercentDecodingKeepsEveryCharacterOfTheTextBetweenEscapes) {
  const struct {
    std::wstring text;
    std::string bytes;
  } cases[] = {
      {L"a%41b", "aAb"},
      {L"%E2%82%ac", "\xE2\x82\xAC"},
      {L"smile \U0001F600%21", "smile \xF0\x9F\x98\x80!"},
      {L"\U0001F600", "\xF0\x9F\x98\x80"},
      {L"50%", "50%"},
      {L"x%4", "x%4"},
      {L"%zz%", "%zz%"},
  };
  for (const auto& decoding : cases) {
    EXPECT_EQ(devengine::browser::PercentDecoded(decoding.text), decoding.bytes);
  }
}
