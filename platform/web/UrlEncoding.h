#pragma once
// Percent-encoding for query strings and form bodies. Every byte outside the RFC 3986 unreserved
// set (ALPHA, DIGIT, '-', '.', '_', '~') becomes %XX with upper-case hex digits; a space is %20,
// never '+', so the same text is right in a query string and in an
// application/x-www-form-urlencoded body. UTF-8 text is encoded byte by byte.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Name/value pairs in the order they are to be sent; names may repeat.
using UrlParams = std::vector<std::pair<std::string, std::string>>;

std::string PercentEncode(std::string_view value);

// "n1=v1&n2=v2", names and values encoded, in the given order; "" for no fields.
std::string EncodeForm(const UrlParams& fields);

// '+' is a space and %XX the byte it names; a '%' without two hex digits after it stays as it is.
std::string FormUnescape(std::string_view text);

// An application/x-www-form-urlencoded body (or a query string) back into its fields, in the
// order they came. A field is split at its first '=' ("a=b=c" is a, "b=c"); a field without one
// has an empty value; an empty field ("a&&b", a trailing '&') adds nothing.
UrlParams DecodeForm(std::string_view body);

// The address with the parameters added to its query: "?n=v&..." when it has no query yet,
// "&n=v..." when it has one. A fragment ("#...") stays at the end, after the query. No
// parameters: the address unchanged.
std::string BuildQuery(std::string_view base, const UrlParams& params);
