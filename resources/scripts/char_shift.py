# Example decryption script: a character shift (a Caesar cipher over Unicode characters).
#
# Some obfuscators add a fixed number to every character of a string, as Java code such as
#     chars[i] = (char) (chars[i] + 3);
# does. This script subtracts SHIFT from every character again. Set SHIFT to the number your
# class uses (a negative number shifts the other way), then load this file in the Python string
# decrypter ("Load Script") and press "Decrypt" to preview the result.
#
# How the program calls a script:
#   vm_decryptUTF8(inBuf) receives the stored bytes of one Utf8 constant as a tuple of ints
#   (0 to 255), followed by the constant's terminating zero byte. It returns a non-empty list of
#   ints; the low 8 bits of each int become one byte of the new constant, in order.
#
# The constant's bytes are UTF-8 text, so the script decodes them, shifts characters (not bytes),
# and encodes the result as UTF-8 again. Java characters are 16-bit, so the shift wraps around
# within 0 to 0xFFFF as it does in Java.

SHIFT = 3


def strip_terminator(inBuf):
    """The string's bytes without the terminating zero that the program passes along."""
    if inBuf and inBuf[-1] == 0:
        return inBuf[:-1]
    return inBuf


def shift_char(char):
    code = ord(char)
    if code > 0xFFFF:
        return char  # outside Java's 16-bit characters: left as it is
    return chr((code - SHIFT) % 0x10000)


def vm_decryptUTF8(inBuf):
    data = strip_terminator(inBuf)
    if not data:
        # An empty result cannot be stored; there is nothing to decrypt anyway.
        raise ValueError("the constant is empty: nothing to decrypt")
    # "surrogatepass" keeps characters that fall between 0xD800 and 0xDFFF after the shift.
    text = bytes(data).decode("utf-8", "surrogatepass")
    decrypted = "".join(shift_char(char) for char in text)
    return list(decrypted.encode("utf-8", "surrogatepass"))
