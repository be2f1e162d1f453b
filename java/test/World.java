import java.io.IOException;
import java.nio.charset.StandardCharsets;
import java.nio.file.Files;
import java.nio.file.Path;
import java.nio.file.StandardOpenOption;
import java.util.ArrayList;
import java.util.List;
import java.util.Map;
import java.util.concurrent.TimeUnit;

/** The private world of this JVM: its hives, folders and helper JVMs. */
final class World {
  private World() {}

  static Path root() {
    String w = System.getenv("NBCAPI_WORLD");
    if (w == null) throw new IllegalStateException("not in a private world");
    return Path.of(w);
  }

  static Path userHive() {
    return Path.of(System.getenv("NBCAPI_USER_HIVE"));
  }

  static Path machineHive() {
    return Path.of(System.getenv("NBCAPI_MACHINE_HIVE"));
  }

  static Path settingsFolder(String model) {
    return Path.of(System.getenv("XDG_CONFIG_HOME"), model);
  }

  static Path dataFolder(String model) {
    return Path.of(System.getenv("XDG_DATA_HOME"), model);
  }

  static String read(Path file) throws IOException {
    return Files.exists(file) ? Files.readString(file, StandardCharsets.UTF_8) : "";
  }

  /** Adds a REGEDIT4 key with string values to the per-user hive (before the library runs). */
  static void addUserKey(String key, String... nameValuePairs) throws IOException {
    StringBuilder b = new StringBuilder("\n[HKEY_CURRENT_USER\\" + key + "]\n");
    for (int i = 0; i + 1 < nameValuePairs.length; i += 2) {
      b.append('"').append(nameValuePairs[i]).append("\"=\"")
          .append(nameValuePairs[i + 1].replace("\\", "\\\\")).append("\"\n");
    }
    Files.writeString(userHive(), b.toString(), StandardCharsets.UTF_8, StandardOpenOption.APPEND);
  }

  /**
   * Names the debug log of `model` in the per-user hive (once) and removes the
   * file of an earlier run; returns its path.
   */
  static Path enableDebugLog(String model) throws IOException {
    Path log = root().resolve("debug-" + model + ".log");
    if (!read(userHive()).contains("\"Debug\"=\"" + log + "\"")) {
      addUserKey("Software\\Kemlo\\" + model + "\\Files", "Debug", log.toString());
    }
    Files.deleteIfExists(log);
    return log;
  }

  /** The debug log's lines (CR LF line ends). */
  static List<String> logLines(Path log) throws IOException {
    List<String> lines = new ArrayList<>();
    for (String l : read(log).split("\r\n", -1)) lines.add(l);
    return lines;
  }

  /** The result of a helper JVM. */
  static final class Child {
    final int exit;
    final String output;

    Child(int exit, String output) {
      this.exit = exit;
      this.output = output;
    }
  }

  /**
   * Runs `mainClass` of the test jar in a new JVM in this same world, with extra
   * environment variables, and returns its exit code and output.
   */
  static Child runJvm(String mainClass, Map<String, String> env, String... args)
      throws IOException, InterruptedException {
    List<String> cmd = new ArrayList<>();
    cmd.add(Path.of(System.getProperty("java.home"), "bin", "java").toString());
    cmd.add("-Djava.library.path=" + System.getProperty("java.library.path"));
    cmd.add("-Djava.awt.headless=true");
    cmd.add("-cp");
    cmd.add(System.getenv("NBCAPI_TEST_CLASSPATH"));
    cmd.add(mainClass);
    cmd.addAll(List.of(args));
    return runProgram(cmd, env);
  }

  /** Runs `program` with `args` in this same world (nbctl, say); its exit code and output. */
  static Child runProgram(String program, Map<String, String> env, String... args)
      throws IOException, InterruptedException {
    List<String> cmd = new ArrayList<>();
    cmd.add(program);
    cmd.addAll(List.of(args));
    return runProgram(cmd, env);
  }

  private static Child runProgram(List<String> cmd, Map<String, String> env)
      throws IOException, InterruptedException {
    ProcessBuilder pb = new ProcessBuilder(cmd).redirectErrorStream(true);
    pb.environment().putAll(env);
    Process p = pb.start();
    byte[] out = p.getInputStream().readAllBytes();
    if (!p.waitFor(240, TimeUnit.SECONDS)) {
      p.destroyForcibly();
      throw new IOException(cmd.get(0) + " did not end");
    }
    return new Child(p.exitValue(), new String(out, StandardCharsets.UTF_8));
  }
}
