/*
 * Parses JSON text by the standard grammar with a recursive-descent Reader that advances one
 * character pointer, one method per kind of value. The first failure is kept in error, and once it
 * is set each method returns a void var, so a deep fault reaches the caller with its first
 * message. strictJson hands back the parsed var only when no error was recorded.
 */
#include "TrStrictJson.h"

#include <cstdlib>
#include <string>

namespace TrTest
{
namespace
{
class Reader
{
public:
    explicit Reader (const juce::String& text) : p (text.getCharPointer()) {}

    // The document is one value with only whitespace after it; "1 2" fails with text after the
    // value.
    juce::var document()
    {
        auto v = value();
        space();
        if (! p.isEmpty())
            fail ("text after the value");
        return v;
    }

    juce::String error;

private:
    juce::String::CharPointerType p;

    // Only the first reason is kept, since one fault often causes more: a failed member name
    // leaves no colon to find.
    juce::var fail (const juce::String& why)
    {
        if (error.isEmpty())
            error = why;
        return {};
    }

    void space()
    {
        while (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r')
            ++p;
    }

    // p moves only when the whole word matches; the text's terminating zero never matches, so a
    // short text just fails.
    bool literal (const char* word)
    {
        auto q = p;
        for (auto* w = word; *w != 0; ++w, ++q)
            if (*q != static_cast<juce::juce_wchar> (*w))
                return false;
        p = q;
        return true;
    }

    juce::var value()
    {
        space();
        if (error.isNotEmpty())
            return {};
        // The first character chooses the kind; anything else is tried as a number, which fails
        // with "not a value" when it is not one.
        switch (*p)
        {
            case '{': return object();
            case '[': return array();
            case '"': return string();
            case 't': return literal ("true") ? juce::var (true) : fail ("not a value");
            case 'f': return literal ("false") ? juce::var (false) : fail ("not a value");
            case 'n': return literal ("null") ? juce::var() : fail ("not a value");
            default: return number();
        }
    }

    juce::var object()
    {
        ++p;
        juce::DynamicObject::Ptr o (new juce::DynamicObject());
        space();
        if (*p == '}')
        {
            ++p;
            return juce::var (o.get());
        }
        for (;;)
        {
            space();
            if (*p != '"')
                return fail ("a member without a name");
            // A repeated name overwrites the earlier value through setProperty, so the last one
            // wins.
            const auto name = string().toString();
            space();
            if (*p != ':')
                return fail ("no colon after a member's name");
            ++p;
            o->setProperty (name, value());
            space();
            // Checked after value() so a nested failure stops here before a comma is looked for.
            if (error.isNotEmpty())
                return {};
            if (*p == '}')
            {
                ++p;
                return juce::var (o.get());
            }
            if (*p != ',')
                return fail ("members not separated by commas");
            ++p;
        }
    }

    juce::var array()
    {
        ++p;
        juce::Array<juce::var> items;
        space();
        if (*p == ']')
        {
            ++p;
            return items;
        }
        for (;;)
        {
            items.add (value());
            space();
            if (error.isNotEmpty())
                return {};
            if (*p == ']')
            {
                ++p;
                return items;
            }
            if (*p != ',')
                return fail ("items not separated by commas");
            ++p;
        }
    }

    // Reads exactly four hex digits, giving -1 at the first non-digit; "00e9" gives 233.
    int hex4()
    {
        int v = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto digit = juce::CharacterFunctions::getHexDigitValue (*p);
            if (digit < 0)
                return -1;
            v = v * 16 + digit;
            ++p;
        }
        return v;
    }

    juce::var string()
    {
        ++p;
        juce::String s;
        for (;;)
        {
            const auto c = *p;
            // A zero character is the end of the text.
            if (c == 0)
                return fail ("an unterminated string");
            ++p;
            if (c == '"')
                return s;
            // Control characters below 0x20 must be escaped in JSON.
            if (c < 0x20)
                return fail ("a raw control character in a string");
            if (c != '\\')
            {
                s += juce::String::charToString (c);
                continue;
            }

            const auto e = *p;
            ++p;
            switch (e)
            {
                case '"': s += "\""; break;
                case '\\': s += "\\"; break;
                case '/': s += "/"; break;
                case 'b': s += "\b"; break;
                case 'f': s += "\f"; break;
                case 'n': s += "\n"; break;
                case 'r': s += "\r"; break;
                case 't': s += "\t"; break;
                case 'u':
                {
                    auto unit = hex4();
                    if (unit < 0)
                        return fail ("a \\u escape without four hex digits");
                    if (unit >= 0xd800 && unit < 0xdc00)
                    {
                        if (*p != '\\' || *(p + 1) != 'u')
                            return fail ("a lone high surrogate");
                        p += 2;
                        const auto low = hex4();
                        if (low < 0xdc00 || low >= 0xe000)
                            return fail ("a high surrogate without its low one");
                        unit = 0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00);
                    }
                    s += juce::String::charToString (static_cast<juce::juce_wchar> (unit));
                    break;
                }
                default: return fail ("an escape JSON does not have: \\" + juce::String::charToString (e));
            }
        }
    }

    juce::var number()
    {
        std::string digits;
        const auto take = [&] (auto accepts) {
            const auto before = digits.size();
            while (accepts (*p))
            {
                digits += static_cast<char> (*p);
                ++p;
            }
            return digits.size() > before;
        };
        const auto isDigit = [] (juce::juce_wchar c) { return c >= '0' && c <= '9'; };

        if (*p == '-')
        {
            digits += '-';
            ++p;
        }
        // A leading zero is taken alone, so "01" reads 0 and then fails as text after the value.
        if (*p == '0')
        {
            digits += '0';
            ++p;
        }
        else if (! take (isDigit))
            return fail ("not a value");
        if (*p == '.')
        {
            digits += '.';
            ++p;
            if (! take (isDigit))
                return fail ("a number without digits after its point");
        }
        if (*p == 'e' || *p == 'E')
        {
            digits += 'e';
            ++p;
            if (*p == '+' || *p == '-')
            {
                digits += static_cast<char> (*p);
                ++p;
            }
            if (! take (isDigit))
                return fail ("an exponent without digits");
        }
        // The ASCII gathered has passed the JSON number grammar before strtod converts it; a lone
        // "-" never gets here.
        return std::strtod (digits.c_str(), nullptr);
    }
};
}

juce::var strictJson (const juce::String& text, juce::String& error)
{
    Reader reader (text);
    auto v = reader.document();
    error = reader.error;
    // On any error the partly built value is dropped.
    return error.isEmpty() ? v : juce::var();
}
}
