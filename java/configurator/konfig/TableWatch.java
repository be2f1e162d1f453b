package konfig;

import java.io.IOException;
import java.nio.file.ClosedWatchServiceException;
import java.nio.file.FileSystems;
import java.nio.file.Path;
import java.nio.file.StandardWatchEventKinds;
import java.nio.file.WatchEvent;
import java.nio.file.WatchKey;
import java.nio.file.WatchService;
import java.util.ArrayList;
import java.util.List;
import java.util.function.Consumer;
import javax.swing.SwingUtilities;

/**
 * Tells when the library has written one of its call tables: the device's
 * indications append to "Anrufe.dbf" and "Entgelte.dbf" in the data folder on
 * the library's reader thread, and the file system reports that (inotify), so
 * nothing has to ask the library again and again while the window sits idle.
 * Listeners hear the table's file name on the event dispatch thread, at most
 * once per burst of writes.
 */
final class TableWatch {
  static final String CALLS = "Anrufe.dbf";
  static final String CHARGES = "Entgelte.dbf";

  private final List<Consumer<String>> listeners = new ArrayList<>();
  private final List<String> pending = new ArrayList<>();  // guarded by itself
  private WatchService service;
  private Path folder;

  /** Runs `l` with the file name of a call table the library has changed (event dispatch thread). */
  void onChange(Consumer<String> l) {
    listeners.add(l);
  }

  /** Watches `dir` from now on (the data folder of the model connected); event dispatch thread. */
  void watch(Path dir) {
    if (dir.equals(folder)) return;
    stop();
    folder = dir;
    try {
      WatchService s = FileSystems.getDefault().newWatchService();
      dir.register(s, StandardWatchEventKinds.ENTRY_CREATE, StandardWatchEventKinds.ENTRY_MODIFY);
      service = s;
      Thread t = new Thread(() -> run(s), "call table watch");
      t.setDaemon(true);
      t.start();
    } catch (IOException e) {
      // No folder yet, or no file change notification here: the pages still
      // read the tables while shown, on their slow timer.
      System.err.println("Konfigurator: " + dir + ": " + e.getMessage());
    }
  }

  void stop() {
    folder = null;
    if (service == null) return;
    try {
      service.close();
    } catch (IOException e) {
      // The thread ends all the same.
    }
    service = null;
  }

  private void run(WatchService s) {
    try {
      for (;;) {
        WatchKey key = s.take();
        for (WatchEvent<?> e : key.pollEvents()) {
          Object context = e.context();
          if (context instanceof Path) changed(((Path) context).getFileName().toString());
        }
        if (!key.reset()) return;
      }
    } catch (InterruptedException | ClosedWatchServiceException e) {
      // Stopped.
    }
  }

  private void changed(String file) {
    if (!file.equalsIgnoreCase(CALLS) && !file.equalsIgnoreCase(CHARGES)) return;
    String table = file.equalsIgnoreCase(CALLS) ? CALLS : CHARGES;
    synchronized (pending) {
      if (pending.contains(table)) return;  // already on its way
      pending.add(table);
    }
    SwingUtilities.invokeLater(() -> {
      synchronized (pending) {
        pending.remove(table);
      }
      listeners.forEach(l -> l.accept(table));
    });
  }
}
