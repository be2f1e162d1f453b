import java.io.ByteArrayOutputStream;
import java.nio.ByteBuffer;
import java.nio.ByteOrder;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.util.ArrayList;
import java.util.List;

/** Update files and wave files made for tests, in the device's formats. */
final class UpdateFiles {
  private UpdateFiles() {}

  /** One update record: LL AH AL TT data. */
  static byte[] record(int address, int type, byte[] data) {
    byte[] r = new byte[data.length + 4];
    r[0] = (byte) data.length;
    r[1] = (byte) (address >> 8);
    r[2] = (byte) address;
    r[3] = (byte) type;
    System.arraycopy(data, 0, r, 4, data.length);
    return r;
  }

  /** The text form ":" + hex + checksum + CR LF. */
  static String text(byte[] r) {
    StringBuilder b = new StringBuilder(":");
    int sum = 0;
    for (byte x : r) {
      sum += x & 0xFF;
      b.append(String.format("%02X", x & 0xFF));
    }
    return b.append(String.format("%02X", (256 - sum % 256) % 256)).append("\r\n").toString();
  }

  /** A firmware block of `n` records of 16 bytes plus the end record. */
  static List<byte[]> block(int n, int seed) {
    List<byte[]> records = new ArrayList<>();
    for (int i = 0; i < n; i++) {
      byte[] data = new byte[16];
      for (int j = 0; j < 16; j++) data[j] = (byte) (seed * 31 + i * 7 + j);
      records.add(record(i * 16, 0, data));
    }
    records.add(record(0, 1, new byte[0]));
    return records;
  }

  /** An update file for device `type` with version line `version` (e.g. 290332). */
  static Path updateFile(Path dir, String name, String type, String version,
      List<List<byte[]>> blocks) throws Exception {
    StringBuilder b = new StringBuilder(";" + type + "\r\n;" + version + "\r\n");
    for (List<byte[]> block : blocks) {
      for (byte[] r : block) b.append(text(r));
      b.append(";block\r\n");
    }
    Path p = dir.resolve(name);
    Files.writeString(p, b.toString(), StandardCharsets.US_ASCII);
    return p;
  }

  /** A 16-bit mono PCM wave of a 440 Hz tone. */
  static Path wave(Path dir, String name, int rate, double seconds) throws Exception {
    int n = (int) (rate * seconds);
    ByteBuffer data = ByteBuffer.allocate(n * 2).order(ByteOrder.LITTLE_ENDIAN);
    for (int i = 0; i < n; i++) data.putShort((short) (12000 * Math.sin(2 * Math.PI * 440 * i / rate)));
    ByteBuffer h = ByteBuffer.allocate(44).order(ByteOrder.LITTLE_ENDIAN);
    h.put("RIFF".getBytes(StandardCharsets.US_ASCII)).putInt(36 + n * 2);
    h.put("WAVEfmt ".getBytes(StandardCharsets.US_ASCII)).putInt(16).putShort((short) 1).putShort((short) 1);
    h.putInt(rate).putInt(rate * 2).putShort((short) 2).putShort((short) 16);
    h.put("data".getBytes(StandardCharsets.US_ASCII)).putInt(n * 2);
    ByteArrayOutputStream out = new ByteArrayOutputStream();
    out.write(h.array());
    out.write(data.array());
    Path p = dir.resolve(name);
    Files.write(p, out.toByteArray());
    return p;
  }
}
