# Example decryption script: XOR with a repeating key.
#
# Many obfuscators hide a string by XOR-ing every byte with the bytes of a key, repeated as often
# as needed. Set KEY below to the key your class uses, then load this file in the Python string
# decrypter ("Load Script") and press "Decrypt" to preview the result.
#
# How the program calls a script:
#   vm_decryptUTF8(inBuf) receives the stored bytes of one Utf8 constant as a tuple of ints
#   (0 to 255), followed by the constant's terminating zero byte. It returns a non-empty list of
#   ints; the low 8 bits of each int become one byte of the new constant, in order.
#
# The terminating zero is not part of the string, so it is left out of the result; otherwise the
# decrypted constant would end with a zero byte.

KEY = b"vellmora"


def strip_terminator(inBuf):
    """The string's bytes without the terminating zero that the program passes along."""
    if inBuf and inBuf[-1] == 0:
        return inBuf[:-1]
    return inBuf


def vm_decryptUTF8(inBuf):
    data = strip_terminator(inBuf)
    if not data:
        # An empty result cannot be stored; there is nothing to decrypt anyway.
        raise ValueError("the constant is empty: nothing to decrypt")
    return [byte ^ KEY[i % len(KEY)] for i, byte in enumerate(data)]
