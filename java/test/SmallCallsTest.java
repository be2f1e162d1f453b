import static org.junit.jupiter.api.Assertions.assertEquals;
import static org.junit.jupiter.api.Assertions.assertFalse;

import java.nio.file.Files;
import java.nio.file.Path;
import org.junit.jupiter.api.Test;

class SmallCallsTest {
  @Test
  void schreibeLogAcceptsAnythingAndWritesNothing() throws Exception {
    NbCapi nb = new NbCapi();
    assertEquals(0, nb.SchreibeLog("text"));
    assertEquals(0, nb.SchreibeLog(null));
    assertEquals(0, nb.SchreibeLog(""));
    Path world = Path.of(System.getenv("NBCAPI_WORLD"));
    try (var files = Files.walk(world)) {
      assertFalse(files.anyMatch(p -> p.toString().toLowerCase().endsWith(".log")));
    }
  }
}
