package drive;

import java.util.Arrays;
import java.util.Locale;
import org.apache.commons.lang3.StringUtils;

// Calls many methods of the library's StringUtils with ordinary, empty and missing texts, so that
// a debugger's walk through the restored class stops in most of its code.
public class Strings {
    static int calls;

    static void show(String what, Object value) {
        ++calls;
        System.out.println(what + " = " + (value instanceof Object[] ? Arrays.toString((Object[]) value) : value));
    }

    public static void main(String[] args) {
        String[] texts = {null, "", "  ", "abc", "  Hello World  ", "a,b,,c", "ÀÉÎõü", "camelCaseText", "aaa-bbb-aaa"};
        for (String t : texts) {
            show("isBlank", StringUtils.isBlank(t));
            show("isEmpty", StringUtils.isEmpty(t));
            show("isAllLowerCase", StringUtils.isAllLowerCase(t));
            show("isAlpha", StringUtils.isAlpha(t));
            show("isNumeric", StringUtils.isNumeric(t));
            show("isWhitespace", StringUtils.isWhitespace(t));
            show("trim", StringUtils.trim(t));
            show("strip", StringUtils.strip(t));
            show("stripAccents", StringUtils.stripAccents(t));
            show("capitalize", StringUtils.capitalize(t));
            show("uncapitalize", StringUtils.uncapitalize(t));
            show("swapCase", StringUtils.swapCase(t));
            show("reverse", StringUtils.reverse(t));
            show("reverseDelimited", StringUtils.reverseDelimited(t, ','));
            show("abbreviate", StringUtils.abbreviate(t, 6));
            show("abbreviateMiddle", StringUtils.abbreviateMiddle(t, "..", 5));
            show("center", StringUtils.center(t, 12, '*'));
            show("leftPad", StringUtils.leftPad(t, 10, "xy"));
            show("rightPad", StringUtils.rightPad(t, 10, '.'));
            show("repeat", StringUtils.repeat(t, ",", 3));
            show("chomp", StringUtils.chomp(t));
            show("chop", StringUtils.chop(t));
            show("deleteWhitespace", StringUtils.deleteWhitespace(t));
            show("normalizeSpace", StringUtils.normalizeSpace(t));
            show("split", StringUtils.split(t, ','));
            show("splitPreserve", StringUtils.splitPreserveAllTokens(t, ","));
            show("splitCamel", StringUtils.splitByCharacterTypeCamelCase(t));
            show("splitByWhole", StringUtils.splitByWholeSeparator(t, "-"));
            show("indexOf", StringUtils.indexOf(t, 'a'));
            show("lastIndexOf", StringUtils.lastIndexOf(t, "aa"));
            show("ordinalIndexOf", StringUtils.ordinalIndexOf(t, "a", 2));
            show("indexOfAny", StringUtils.indexOfAny(t, "lo"));
            show("indexOfDifference", StringUtils.indexOfDifference(t, "abd"));
            show("difference", StringUtils.difference(t, "abd"));
            show("contains", StringUtils.containsIgnoreCase(t, "WORLD"));
            show("containsAny", StringUtils.containsAny(t, 'x', 'c'));
            show("containsOnly", StringUtils.containsOnly(t, "abc"));
            show("containsNone", StringUtils.containsNone(t, "xyz"));
            show("countMatches", StringUtils.countMatches(t, "a"));
            show("startsWithAny", StringUtils.startsWithAny(t, "ab", "  "));
            show("endsWithIgnoreCase", StringUtils.endsWithIgnoreCase(t, "TEXT"));
            show("replace", StringUtils.replace(t, "a", "A", 2));
            show("replaceEach", StringUtils.replaceEach(t, new String[] {"a", "b"}, new String[] {"b", "c"}));
            show("replaceChars", StringUtils.replaceChars(t, "abc", "xy"));
            show("remove", StringUtils.remove(t, 'a'));
            show("removeStart", StringUtils.removeStartIgnoreCase(t, "A"));
            show("removeEnd", StringUtils.removeEnd(t, "c"));
            show("overlay", StringUtils.overlay(t, "ZZ", 1, 3));
            show("substring", StringUtils.substring(t, -4, -1));
            show("substringBetween", StringUtils.substringBetween(t, "a", "a"));
            show("substringsBetween", StringUtils.substringsBetween(t, "a", "-"));
            show("substringAfterLast", StringUtils.substringAfterLast(t, "-"));
            show("mid", StringUtils.mid(t, 1, 3));
            show("left", StringUtils.left(t, 2));
            show("right", StringUtils.right(t, 2));
            show("wrap", StringUtils.wrap(t, '"'));
            show("unwrap", StringUtils.unwrap(t, "a"));
            show("truncate", StringUtils.truncate(t, 1, 4));
            show("getCommonPrefix", StringUtils.getCommonPrefix(t, "abd", "abx"));
            show("getLevenshtein", StringUtils.getLevenshteinDistance(t == null ? "" : t, "kitten"));
            show("getJaroWinkler", StringUtils.getJaroWinklerDistance(t == null ? "" : t, "abc"));
            show("getFuzzy", StringUtils.getFuzzyDistance(t == null ? "" : t, "ab", Locale.ROOT));
            show("compare", StringUtils.compareIgnoreCase(t, "ABC", false));
            show("equalsAny", StringUtils.equalsAnyIgnoreCase(t, "ABC", "x"));
            show("defaultIfBlank", StringUtils.defaultIfBlank(t, "blank"));
            show("firstNonBlank", StringUtils.firstNonBlank(t, "next"));
            show("rotate", StringUtils.rotate(t, 2));
            show("appendIfMissing", StringUtils.appendIfMissing(t, "!", "?"));
            show("prependIfMissing", StringUtils.prependIfMissingIgnoreCase(t, "A"));
            show("toCodePoints", t == null ? null : Arrays.toString(StringUtils.toCodePoints(t)));
            show("getDigits", StringUtils.getDigits(t));
            show("isMixedCase", StringUtils.isMixedCase(t));
        }
        show("join", StringUtils.join(new Object[] {"a", null, 3}, ';'));
        show("joinList", StringUtils.join(Arrays.asList(1, 2, 3), ", "));
        show("joinInts", StringUtils.join(new int[] {4, 5, 6}, '-', 0, 3));
        show("joinWith", StringUtils.joinWith("/", "x", "y"));
        show("joinIterator", StringUtils.join(Arrays.asList("p", "q").iterator(), '+'));
        show("isAnyBlank", StringUtils.isAnyBlank("a", " "));
        show("isNoneEmpty", StringUtils.isNoneEmpty("a", "b"));
        show("indexOfAnyBut", StringUtils.indexOfAnyBut("aabx", "ab"));
        show("lastIndexOfAny", StringUtils.lastIndexOfAny("a-b-c", "-", "c"));
        show("stripAll", StringUtils.stripAll(" a ", "b  ", null));
        show("getCommonPrefixAll", StringUtils.getCommonPrefix("prefix-one", "prefix-two", "pre"));
        show("splitMax", StringUtils.split("a b c d", " ", 2));
        show("wrapIfMissing", StringUtils.wrapIfMissing("core", "*"));
        show("leftPadLong", StringUtils.leftPad("7", 40, '0'));
        show("repeatChar", StringUtils.repeat('=', 12));
        show("replaceOnce", StringUtils.replaceOnceIgnoreCase("Aaa", "a", "b"));
        show("replaceEachRepeatedly", StringUtils.replaceEachRepeatedly("abcde", new String[] {"ab", "d"}, new String[] {"w", "t"}));
        show("abbreviateOffset", StringUtils.abbreviate("abcdefghijklmno", "...", 5, 10));
        show("lowerCase", StringUtils.lowerCase("ABC", Locale.ROOT) + StringUtils.upperCase("def"));
        show("calls", calls);
    }
}
